// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeadphoneBackend.h"

namespace zorvik {

std::optional<PairedHeadphone> HeadphoneBackend::selectedHeadphone(const QString& id) {
    for (const PairedHeadphone& headphone : pairedHeadphones()) {
        if (headphone.id == id)
            return headphone;
    }
    return std::nullopt;
}

std::optional<PairedHeadphone> HeadphoneBackend::readBackAfterRequest(const QString& id, bool) {
    return selectedHeadphone(id);
}

} // namespace zorvik
