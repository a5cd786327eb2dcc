#pragma once

#include "Panel.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QQuickView;
class QQuickItem;

namespace zorvik {

// The panel on Qt Quick: a QQuickView showing Panel.qml, created on first open. As a popup it is a
// frameless, stays-on-top window under the tray icon that closes when it loses focus; as a window
// it is an ordinary top-level window that minimises when the user closes it.
class QuickPanel final : public QObject, public Panel {
    Q_OBJECT

public:
    QuickPanel(QObject* model, Presentation presentation, QObject* parent = nullptr);
    ~QuickPanel() override;

    Presentation presentation() const { return presentation_; }
    void setPresentation(Presentation presentation) override;

    // Forces light (false) or dark (true) colours, at once; without it each open follows the palette.
    void setDarkOverride(std::optional<bool> dark) override;

    void toggle(const QRect& anchor, const QPoint& cursor) override;
    void open(const QRect& anchor = {}, const QPoint& cursor = {}) override;
    void close() override;
    bool isOpen() const override;
    QWindow* window() const override;

    // Null until the panel was opened once.
    QQuickView* view() const { return view_.get(); }
    QQuickItem* rootItem() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Follows the content's height (a subtitle or the error banner appearing) while open.
    Q_SLOT void updateGeometry();

    void ensureView();
    void applyWindowFlags();
    void applyAppearance();
    void onActiveChanged();
    void dumpAccessibility(const QString& event);

    QObject* model_;
    Presentation presentation_;
    std::optional<bool> darkOverride_;
    std::unique_ptr<QQuickView> view_;
    QRect anchor_;
    QPoint cursor_;
    bool placed_ = false;
    // When the panel hid itself because it lost focus; a tray click right after that is the click
    // that took the focus and must not reopen it.
    QElapsedTimer sinceFocusLossClose_;
    // Set by open() while ZORVIK_PANEL_TRACE is set, until the first frame after it is on the screen.
    bool tracingShow_ = false;
    // ZORVIK_PANEL_ACCESSIBILITY_DUMP: see dumpAccessibility().
    QString accessibilityDumpPath_;
    bool dumpTreeOnShow_ = false;
};

} // namespace zorvik
