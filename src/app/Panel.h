// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

class QObject;
class QWindow;

namespace zorvik {

// The panel as the rest of the application sees it. The implementation (Qt Widgets) lives in a
// library of its own that is loaded on the first open, so an idle Zorvik holds none of its code or
// widgets. Plain C++ on purpose: a QObject interface would exist once in each binary.
class Panel {
public:
    // popup: a frameless window under the tray icon that closes when it loses focus.
    // window: an ordinary top-level window, for desktops without a tray. Closing it minimises it:
    // Zorvik keeps running and keeps its holds; only the 結束 button quits.
    enum class Presentation { popup, window };

    virtual ~Panel() = default;

    // Changes how the panel is shown, for a tray that appears after the start. An open panel is
    // closed; the next open() shows it the new way.
    virtual void setPresentation(Presentation presentation) = 0;

    // A tray click: closes an open panel, otherwise opens it at the icon.
    virtual void toggle(const QRect& anchor, const QPoint& cursor) = 0;
    // `anchor` is the tray icon's geometry, empty when the tray gives none; `cursor` stands in then.
    virtual void open(const QRect& anchor = {}, const QPoint& cursor = {}) = 0;
    virtual void close() = 0;
    // Showing and not minimised.
    virtual bool isOpen() const = 0;
    // The panel's window once it exists, else null.
    virtual QWindow* window() const = 0;
    // Dark (true) or light (false) colours as the desktop prefers; none follows the palette.
    virtual void setDarkOverride(std::optional<bool> dark) { static_cast<void>(dark); }
};

// What the panel library exports under panelFactorySymbol. `model` is the shell's PanelModel; the
// panel only reaches it through its properties and invokable methods.
using PanelFactory = Panel* (*)(QObject* model, Panel::Presentation presentation);
inline constexpr const char* panelFactorySymbol = "zorvik_create_panel";

} // namespace zorvik
