// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/QuickPanel.h"

// The entry point the application looks up after loading this library (see Panel.h).
extern "C" Q_DECL_EXPORT zorvik::Panel* zorvik_create_panel(QObject* model,
                                                            zorvik::Panel::Presentation presentation) {
    return new zorvik::QuickPanel(model, presentation);
}
