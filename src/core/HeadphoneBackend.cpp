// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/HeadphoneBackend.h"

namespace zorvik {

QCoro::Task<std::optional<PairedHeadphone>> HeadphoneBackend::selectedHeadphone(QString id) {
    // Every call reads the whole list again. The first device whose id matches exactly wins, and
    // with no match the result is nothing.
    const QList<PairedHeadphone> list = co_await pairedHeadphones();
    for (const PairedHeadphone& headphone : list) {
        if (headphone.id == id)
            co_return headphone;
    }
    co_return std::nullopt;
}

// The wanted state goes unused here: the default reads once and does not wait for the state to
// show.
QCoro::Task<std::optional<PairedHeadphone>> HeadphoneBackend::readBackAfterRequest(QString id, bool) {
    co_return co_await selectedHeadphone(std::move(id));
}

} // namespace zorvik
