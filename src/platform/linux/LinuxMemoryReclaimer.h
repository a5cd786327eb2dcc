#pragma once

#include "platform/MemoryReclaimer.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace zorvik::platform {

// On Linux: which pages of this process's read-only file mappings are resident comes from
// /proc/self/maps and the present bit of /proc/self/pagemap; madvise(MADV_PAGEOUT) (Linux 5.4)
// reclaims them. It only reclaims pages this process alone maps and never discards data: a
// copied-on-write page inside such a mapping stays, as does anything when the kernel refuses.
// malloc_trim gives the heap's free pages back.
class LinuxMemoryReclaimer final : public MemoryReclaimer {
public:
    // A run of pages of one mapping and which of them were present.
    struct Range {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        std::vector<bool> present;
    };

    // `procSelf` is where maps and pagemap are read (tests point it elsewhere only to see failures).
    explicit LinuxMemoryReclaimer(QString procSelf = QStringLiteral("/proc/self"));

    void mark() override;
    long long reclaim() override;

    // The read-only file mappings now, with their resident pages; empty when /proc cannot be read.
    std::vector<Range> residentFilePages() const;

private:
    QString procSelf_;
    bool marked_ = false;
    std::vector<Range> markedRanges_;
};

} // namespace zorvik::platform
