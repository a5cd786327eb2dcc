// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MemoryReclaimer.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace zorvik::platform {

// On Linux: which pages of this process's read-only file mappings are resident comes from
// /proc/self/maps and /proc/self/pagemap (present, and the file's own page rather than a copy made
// on write). madvise(MADV_PAGEOUT) (Linux 5.4) hands those to the kernel's page reclaim, which
// frees the pages only this process maps; a page copied on write is never touched, so no data is
// lost. malloc_trim gives the heap's free pages back.
class LinuxMemoryReclaimer final : public MemoryReclaimer {
public:
    // A run of pages of one mapping and which of them were present as pages of the file.
    struct Range {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        std::vector<bool> present;
    };

    // `procSelf` is where maps and pagemap are read (tests point it elsewhere only to see failures).
    explicit LinuxMemoryReclaimer(Extent extent = Extent::newPages,
                                  QString procSelf = QStringLiteral("/proc/self"));

    void mark() override;
    long long reclaim() override;

    // The read-only file mappings now, with their resident pages; empty when /proc cannot be read.
    std::vector<Range> residentFilePages() const;

private:
    Extent extent_;
    QString procSelf_;
    bool marked_ = false;
    std::vector<Range> markedRanges_;
};

} // namespace zorvik::platform
