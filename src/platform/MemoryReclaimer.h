// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zorvik::platform {

// Gives back what a passing use of memory left behind once it is over, for a process that spends
// most of its life idle in the tray. Between mark() and reclaim() something big may come and go
// (the panel with Qt Quick, its fonts and its QML engine; the feed's TLS library); reclaim() frees
// the heap's unused blocks and lets the system take back the pages of libraries and fonts that
// became resident since the mark. Those pages are the files' own, so nothing is lost: the next use
// reads them in again. Pages that were resident at the mark are left alone, so the idle process
// keeps what it uses itself.
class MemoryReclaimer {
public:
    enum class Extent {
        // Every page that became resident since the mark.
        newPages,
        // Only the pages of files mapped since the mark (libraries loaded for the passing use), so
        // that what the rest of the process touched meanwhile stays mapped.
        newMappings,
    };

    virtual ~MemoryReclaimer() = default;

    // Notes what is resident now; a later mark replaces an earlier one.
    virtual void mark() = 0;
    // Gives back what became resident since the last mark, as far as the system allows (pages other
    // processes map as well stay). Returns the bytes handed to the system; 0 without a mark.
    virtual long long reclaim() = 0;
};

} // namespace zorvik::platform
