// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/PanelAccessibility.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QMetaMethod>
#include <QQuickItem>
#include <QQuickWindow>

namespace zorvik {

namespace {

// ToggleSwitch.qml declares these; any item carrying all of them is a panel switch.
constexpr const char* valueProperty = "accessibleValue";
constexpr const char* nameProperty = "accessibleName";
constexpr const char* hintProperty = "accessibleHint";

bool isPanelSwitch(const QObject* object) {
    const QMetaObject* meta = object->metaObject();
    return qobject_cast<const QQuickItem*>(object) && meta->indexOfProperty(valueProperty) >= 0 &&
           meta->indexOfProperty(nameProperty) >= 0 && meta->indexOfSignal("toggled()") >= 0;
}

class SwitchAccessible final : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit SwitchAccessible(QQuickItem* item) : QAccessibleObject(item) {}

    QQuickItem* item() const { return static_cast<QQuickItem*>(object()); }

    QWindow* window() const override { return item()->window(); }

    QAccessibleInterface* parent() const override {
        // The nearest ancestor Qt Quick reports as accessible, else the window.
        for (QQuickItem* up = item()->parentItem(); up; up = up->parentItem()) {
            if (up == item()->window()->contentItem())
                break;
            if (QAccessibleInterface* candidate = QAccessible::queryAccessibleInterface(up);
                candidate && candidate->indexOfChild(const_cast<SwitchAccessible*>(this)) >= 0)
                return candidate;
        }
        return QAccessible::queryAccessibleInterface(item()->window());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return item()->property(nameProperty).toString();
        case QAccessible::Description:
            return item()->property(hintProperty).toString();
        case QAccessible::Value:
            return item()->property(valueProperty).toString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!item()->window())
            return {};
        const QRectF scene = item()->mapRectToScene(QRectF(0, 0, item()->width(), item()->height()));
        return QRect(item()->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }

    QAccessible::Role role() const override { return QAccessible::CheckBox; }

    QAccessible::State state() const override {
        QAccessible::State s;
        s.checkable = true;
        s.checked = item()->property("checked").toBool();
        s.focusable = true;
        s.focused = item()->hasActiveFocus();
        s.disabled = !item()->isEnabled();
        s.invisible = !item()->isVisible();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {toggleAction(), pressAction()}; }
    void doAction(const QString& name) override {
        if (item()->isEnabled() && (name == toggleAction() || name == pressAction()))
            QMetaObject::invokeMethod(item(), "toggled");
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* panelAccessibleFactory(const QString& className, QObject* object) {
    // Answer for the object's own class only, so Qt Quick's factory handles every other item.
    if (!object || className != QLatin1String(object->metaObject()->className()) || !isPanelSwitch(object))
        return nullptr;
    return new SwitchAccessible(static_cast<QQuickItem*>(object));
}

} // namespace

void installPanelAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(panelAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace zorvik
