// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Panel.h"
#include "app/panel/PanelPlacement.h"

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
//
// A Wayland client cannot place its windows, and its tray gives no icon geometry, so there the
// popup is an overlay (PanelOverlay.qml): a frameless, transparent window that the compositor
// maximises over the screen's available area, with the panel drawn in the corner where the
// desktop's tray is and the window's input limited to the panel. Its buffer covers the available
// area (about 4 MB at 1280x768, 8 MB at 1920x1080, per buffer) where a window of the panel's size
// needs under 1 MB; it exists only while the panel is loaded (closed for the unload delay, it goes
// with the panel), and the software renderer repaints only what changed, so the cost is memory for
// a few minutes, not CPU. The alternatives place nothing on GNOME (which has no layer-shell) or need
// a library Debian's Qt 6 lacks.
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
    // Panel.qml's root item, inside the overlay where there is one.
    QQuickItem* rootItem() const;
    // Whether the popup is drawn in the tray's corner of a window over the screen (Wayland).
    bool isOverlay() const { return view_ && overlay_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Follows the content's height (a subtitle or the error banner appearing) while open.
    Q_SLOT void updateGeometry();

    void ensureView();
    // A popup on a platform whose clients cannot place their windows.
    bool wantsOverlay() const;
    void applyWindowFlags();
    void applyAppearance();
    void onActiveChanged();
    void dumpAccessibility(const QString& event);

    QObject* model_;
    Presentation presentation_;
    std::optional<bool> darkOverride_;
    std::unique_ptr<QQuickView> view_;
    QQuickItem* panelItem_ = nullptr;
    bool overlay_ = false;
    PanelPlacement::Corner corner_ = PanelPlacement::Corner::topRight;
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
