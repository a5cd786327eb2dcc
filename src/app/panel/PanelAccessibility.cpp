// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/PanelAccessibility.h"

#include "app/panel/PanelControls.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>

namespace zorvik {

namespace {

// What a screen reader is told about one of the panel's own controls: the role it plays, its name
// and hint, a switch's checked state and spoken value, and the actions that use it as a click does.
class PanelControlAccessible final : public QAccessibleWidget {
public:
    explicit PanelControlAccessible(PanelControl* control)
        : QAccessibleWidget(control, control->accessibleRole()) {}

    PanelControl* control() const { return static_cast<PanelControl*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return control()->accessibleValue();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = control()->isCheckable();
        s.checked = control()->isChecked();
        return s;
    }

    QStringList actionNames() const override {
        if (control()->focusPolicy() == Qt::NoFocus)
            return {};
        return control()->isCheckable() ? QStringList{toggleAction(), pressAction()}
                                        : QStringList{pressAction()};
    }
    void doAction(const QString& name) override {
        if (name == toggleAction() || name == pressAction())
            control()->activate();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* panelAccessibleFactory(const QString& className, QObject* object) {
    // Answer for the object's own class only, so Qt's own factory handles every other widget.
    if (!object || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (auto* control = qobject_cast<PanelControl*>(object))
        return new PanelControlAccessible(control);
    return nullptr;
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
