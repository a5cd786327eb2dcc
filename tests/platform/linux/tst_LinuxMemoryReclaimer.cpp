// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LinuxMemoryReclaimer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

using zorvik::platform::LinuxMemoryReclaimer;

namespace {

const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
constexpr std::size_t pages = 1024;

// A file of `pages` pages on disk (not tmpfs, whose pages have nowhere to go without swap), each
// page starting with its number.
QString makeFile(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("pages.bin"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray block(static_cast<qsizetype>(page), '\0');
    for (std::size_t i = 0; i < pages; ++i) {
        block[0] = static_cast<char>(i % 251);
        file.write(block);
    }
    return path;
}

// Reads one byte of each page in [from, to).
int touch(const volatile char* base, std::size_t from, std::size_t to) {
    int sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += base[i * page];
    return sum;
}

// Which pages of the mapping at `base` the reclaimer sees resident; empty when it does not list it.
std::vector<bool> residentPages(const LinuxMemoryReclaimer& reclaimer, const void* base) {
    const auto address = reinterpret_cast<std::uintptr_t>(base);
    for (const LinuxMemoryReclaimer::Range& range : reclaimer.residentFilePages())
        if (range.start <= address && address < range.end)
            return {range.present.begin() + static_cast<long>((address - range.start) / page),
                    range.present.end()};
    return {};
}

int countIn(const std::vector<bool>& present, std::size_t from, std::size_t to) {
    int count = 0;
    for (std::size_t i = from; i < to && i < present.size(); ++i)
        count += present[i] ? 1 : 0;
    return count;
}

} // namespace

class TestLinuxMemoryReclaimer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pages read after the mark are given back; those read before it stay.
    void givesBackWhatCameAfterTheMark() {
        QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/reclaim-XXXXXX"));
        QVERIFY(dir.isValid());
        const QString path = makeFile(dir);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        auto* base =
            static_cast<const char*>(mmap(nullptr, pages * page, PROT_READ, MAP_PRIVATE, file.handle(), 0));
        QVERIFY(base != MAP_FAILED);

        LinuxMemoryReclaimer reclaimer;
        QCOMPARE(reclaimer.reclaim(), 0LL); // nothing marked yet
        touch(base, 0, 64);
        reclaimer.mark();
        const std::vector<bool> atMark = residentPages(reclaimer, base);
        QCOMPARE(atMark.size(), pages);
        QCOMPARE(countIn(atMark, 0, 64), 64);

        touch(base, 512, 1024);
        QCOMPARE(countIn(residentPages(reclaimer, base), 512, 1024), 512);
        QVERIFY(reclaimer.reclaim() >= static_cast<long long>(512 * page));

        const std::vector<bool> after = residentPages(reclaimer, base);
        QCOMPARE(countIn(after, 0, 64), 64);
        QCOMPARE(countIn(after, 512, 1024), 0);
        // Read again from the file, unchanged.
        QCOMPARE(static_cast<unsigned char>(base[700 * page]), static_cast<unsigned char>(700 % 251));
        munmap(const_cast<char*>(base), pages * page);
    }

    // A page copied on write holds the only copy of its data: it is never dropped, also once its
    // mapping turned read-only (as relocated library data does).
    void keepsCopiedOnWritePages() {
        QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/reclaim-XXXXXX"));
        QVERIFY(dir.isValid());
        QFile file(makeFile(dir));
        QVERIFY(file.open(QIODevice::ReadOnly));
        LinuxMemoryReclaimer reclaimer;
        reclaimer.mark();
        auto* base = static_cast<char*>(
            mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE, file.handle(), 0));
        QVERIFY(base != MAP_FAILED);
        base[3 * page] = 'Z';
        QCOMPARE(mprotect(base, pages * page, PROT_READ), 0);
        touch(base, 0, pages);

        QVERIFY(reclaimer.reclaim() > 0);
        QCOMPARE(base[3 * page], 'Z');
        QCOMPARE(static_cast<int>(base[4 * page]), 4);
        munmap(base, pages * page);
    }

    // Limited to new mappings: a library loaded for the passing use goes, while pages the rest of the
    // process touched meanwhile in files it had mapped before stay.
    void newMappingsOnlyLeavesEarlierFilesAlone() {
        QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/reclaim-XXXXXX"));
        QVERIFY(dir.isValid());
        QFile file(makeFile(dir));
        QVERIFY(file.open(QIODevice::ReadOnly));
        auto* earlier =
            static_cast<const char*>(mmap(nullptr, pages * page, PROT_READ, MAP_PRIVATE, file.handle(), 0));
        QVERIFY(earlier != MAP_FAILED);
        touch(earlier, 0, 16);

        LinuxMemoryReclaimer reclaimer(LinuxMemoryReclaimer::Extent::newMappings);
        reclaimer.mark();
        touch(earlier, 512, 1024);
        // Another file, as a library loaded meanwhile would be.
        QTemporaryDir otherDir(QDir::currentPath() + QStringLiteral("/reclaim-XXXXXX"));
        QFile other(makeFile(otherDir));
        QVERIFY(other.open(QIODevice::ReadOnly));
        auto* later =
            static_cast<const char*>(mmap(nullptr, pages * page, PROT_READ, MAP_PRIVATE, other.handle(), 0));
        QVERIFY(later != MAP_FAILED);
        touch(later, 0, 256);
        QVERIFY(reclaimer.reclaim() >= static_cast<long long>(256 * page));

        QCOMPARE(countIn(residentPages(reclaimer, earlier), 512, 1024), 512);
        QCOMPARE(countIn(residentPages(reclaimer, later), 0, 256), 0);
        munmap(const_cast<char*>(later), pages * page);
        munmap(const_cast<char*>(earlier), pages * page);
    }

    // Without /proc to read there is nothing to give back, and nothing fails.
    void withoutProcNothingHappens() {
        LinuxMemoryReclaimer reclaimer(LinuxMemoryReclaimer::Extent::newPages,
                                       QStringLiteral("/nonexistent/proc/self"));
        reclaimer.mark();
        QVERIFY(reclaimer.residentFilePages().empty());
        QCOMPARE(reclaimer.reclaim(), 0LL);
    }
};

QTEST_GUILESS_MAIN(TestLinuxMemoryReclaimer)
#include "tst_LinuxMemoryReclaimer.moc"
