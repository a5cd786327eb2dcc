// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Panel.h"
#include "app/panel/PanelPlacement.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace zorvik {

class PanelView;

// The panel on Qt Widgets, which the tray icon has already loaded: a PanelView, made on first open.
// As a popup it is a frameless, stays-on-top window under the tray icon that closes when it loses
// focus; as a window it is an ordinary top-level window that minimises when the user closes it.
//
// A Wayland client cannot place its windows, and its tray gives no icon geometry, so there the popup
// is an overlay: a frameless, transparent window that the compositor maximises over the screen's
// available area, with the panel drawn in the corner where the desktop's tray is and the window's
// input limited to the panel. Its buffer covers the available area (about 4 MB at 1280x768, 8 MB at
// 1920x1080) where a window of the panel's size needs under 1 MB; it exists only while the panel is
// loaded (closed for the unload delay, it goes with the panel). The alternatives place nothing on
// GNOME (which has no layer-shell) or need a library Debian's Qt 6 lacks.
class WidgetPanel final : public QObject, public Panel {
    Q_OBJECT

public:
    WidgetPanel(QObject* model, Presentation presentation, QObject* parent = nullptr);
    ~WidgetPanel() override;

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
    PanelView* view() const { return view_; }
    // The top-level widget: the view itself, or the overlay holding it.
    QWidget* topLevel() const { return window_.get(); }
    // Whether the popup is drawn in the tray's corner of a window over the screen (Wayland).
    bool isOverlay() const { return window_ && overlay_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Follows the content's height (a subtitle or the error banner appearing) while open.
    void updateGeometry();

    void ensureView();
    // A popup on a platform whose clients cannot place their windows.
    bool wantsOverlay() const;
    void applyWindowFlags();
    void applyAppearance();
    void lostFocus();
    void dumpAccessibility(const QString& event);

    QObject* model_;
    Presentation presentation_;
    std::optional<bool> darkOverride_;
    std::unique_ptr<QWidget> window_;
    PanelView* view_ = nullptr;
    bool overlay_ = false;
    PanelPlacement::Corner corner_ = PanelPlacement::Corner::topRight;
    QRect anchor_;
    QPoint cursor_;
    bool placed_ = false;
    // When the panel hid itself because it lost focus; a tray click right after that is the click
    // that took the focus and must not reopen it.
    QElapsedTimer sinceFocusLossClose_;
    // Set by open() while ZORVIK_PANEL_TRACE is set, until the first paint after it.
    bool tracingShow_ = false;
    // ZORVIK_PANEL_ACCESSIBILITY_DUMP: see dumpAccessibility().
    QString accessibilityDumpPath_;
    bool dumpTreeOnShow_ = false;
};

} // namespace zorvik
