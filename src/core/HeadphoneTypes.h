// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace zorvik {

// One paired Bluetooth device that counts as headphones, as the backend last read it. `id` is the
// device's address text exactly as the backend reports it; comparisons of ids are exact.
struct PairedHeadphone {
    QString id;
    QString name;
    bool connected = false;

    bool operator==(const PairedHeadphone&) const = default;
};

// What is known of the chosen headphones: nothing chosen, chosen but not found or not readable, or
// the connection state of the last successful read.
enum class HeadphoneStatus { noSelection, unavailable, connected, disconnected };

} // namespace zorvik
