// SPDX-License-Identifier: GPL-3.0-or-later
#include "LinuxMemoryReclaimer.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cstring>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace zorvik::platform {

namespace {

constexpr std::uint64_t pagePresent = std::uint64_t(1) << 63;
// Set for a page of the file itself; clear for a page copied on write, the only copy of its data.
constexpr std::uint64_t pageOfFile = std::uint64_t(1) << 61;

std::uintptr_t pageSize() {
    static const auto size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// A file's own pages: not writable (so every page not copied on write is the file's and can be read
// again), backed by a file on a disk rather than a device, shared memory or the kernel's pseudo-maps.
bool isReadOnlyFileMapping(const QByteArray& perms, const QByteArray& inode, const QByteArray& path) {
    return perms.size() >= 2 && perms.at(1) != 'w' && inode != "0" && path.startsWith('/') &&
           !path.startsWith("/dev/") && !path.startsWith("/memfd:") && !path.startsWith("/SYSV");
}

} // namespace

LinuxMemoryReclaimer::LinuxMemoryReclaimer(Extent extent, QString procSelf)
    : extent_(extent), procSelf_(std::move(procSelf)) {}

std::vector<LinuxMemoryReclaimer::Range> LinuxMemoryReclaimer::residentFilePages() const {
    std::vector<Range> ranges;
    QFile maps(procSelf_ + QStringLiteral("/maps"));
    QFile pagemap(procSelf_ + QStringLiteral("/pagemap"));
    if (!maps.open(QIODevice::ReadOnly) || !pagemap.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return ranges;
    // "start-end perms offset dev inode path"; the path may hold spaces.
    const QList<QByteArray> lines = maps.readAll().split('\n');
    for (const QByteArray& line : lines) {
        QByteArray fields[5];
        qsizetype pos = 0;
        for (QByteArray& field : fields) {
            while (pos < line.size() && line.at(pos) == ' ')
                ++pos;
            qsizetype end = line.indexOf(' ', pos);
            if (end < 0)
                end = line.size();
            field = line.mid(pos, end - pos);
            pos = end;
        }
        if (!isReadOnlyFileMapping(fields[1], fields[4], line.mid(pos).trimmed()))
            continue;
        const QList<QByteArray> bounds = fields[0].split('-');
        bool startOk = false;
        bool endOk = false;
        Range range;
        range.start = static_cast<std::uintptr_t>(bounds.value(0).toULongLong(&startOk, 16));
        range.end = static_cast<std::uintptr_t>(bounds.value(1).toULongLong(&endOk, 16));
        if (!startOk || !endOk || range.end <= range.start)
            continue;
        const std::uintptr_t pages = (range.end - range.start) / pageSize();
        QByteArray entries(static_cast<qsizetype>(pages * sizeof(std::uint64_t)), Qt::Uninitialized);
        if (!pagemap.seek(static_cast<qint64>(range.start / pageSize() * sizeof(std::uint64_t))) ||
            pagemap.read(entries.data(), entries.size()) != entries.size())
            continue;
        range.present.resize(pages);
        for (std::uintptr_t page = 0; page < pages; ++page) {
            std::uint64_t entry = 0;
            std::memcpy(&entry, entries.constData() + page * sizeof entry, sizeof entry);
            range.present[page] = (entry & pagePresent) && (entry & pageOfFile);
        }
        ranges.push_back(std::move(range));
    }
    return ranges;
}

void LinuxMemoryReclaimer::mark() {
    markedRanges_ = residentFilePages();
    marked_ = true;
}

long long LinuxMemoryReclaimer::reclaim() {
    // The heap's free blocks first: freeing the panel's objects left them scattered through it.
    malloc_trim(0);
    if (!marked_)
        return 0;
    // The marked mapping holding `address`, if any; the marked ranges come sorted by address, as
    // /proc lists them.
    const auto markedAt = [this](std::uintptr_t address) -> const Range* {
        auto after = std::upper_bound(markedRanges_.cbegin(), markedRanges_.cend(), address,
                                      [](std::uintptr_t a, const Range& range) { return a < range.start; });
        if (after == markedRanges_.cbegin() || address >= std::prev(after)->end)
            return nullptr;
        return &*std::prev(after);
    };
    const auto wasPresent = [&](std::uintptr_t address) {
        const Range* range = markedAt(address);
        return range && range->present[(address - range->start) / pageSize()];
    };
    long long asked = 0;
    for (const Range& range : residentFilePages()) {
        if (extent_ == Extent::newMappings && (markedAt(range.start) || markedAt(range.end - 1)))
            continue;
        const std::size_t pages = range.present.size();
        std::size_t page = 0;
        while (page < pages) {
            const auto isNew = [&](std::size_t p) {
                return range.present[p] && !wasPresent(range.start + p * pageSize());
            };
            if (!isNew(page)) {
                ++page;
                continue;
            }
            std::size_t end = page + 1;
            while (end < pages && isNew(end))
                ++end;
            const std::uintptr_t from = range.start + page * pageSize();
            const std::size_t length = (end - page) * pageSize();
            // Reclaimed at once rather than unmapped into the page cache, where a kernel that reclaims
            // idle memory proactively would evict them later anyway, with slower reads to follow.
            if (madvise(reinterpret_cast<void*>(from), length, MADV_PAGEOUT) == 0)
                asked += static_cast<long long>(length);
            page = end;
        }
    }
    return asked;
}

} // namespace zorvik::platform
