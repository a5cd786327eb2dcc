// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/WidgetPanel.h"

// Exported with C linkage, so the symbol name is unmangled and can be looked up at run time; each
// call makes a new WidgetPanel.
extern "C" Q_DECL_EXPORT zorvik::Panel* zorvik_create_panel(QObject* model,
                                                            zorvik::Panel::Presentation presentation) {
    return new zorvik::WidgetPanel(model, presentation);
}
