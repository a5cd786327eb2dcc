// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Real file systems that a test can break without touching the machine's: a mount namespace of
// the test process's own, where it mounts small tmpfs folders that really fill up (the kernel
// answers ENOSPC, as on a full disk). The namespace, and every mount in it, ends with the process.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvik::testing {

inline QString systemErrorText(const char* what) {
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// Moves the process into a mount namespace of its own, where mounts stay private. Call it first
// thing in main(), before any thread starts (a process with threads cannot leave its namespace).
// Needs root (CAP_SYS_ADMIN). Returns an error text, empty on success.
inline QString enterPrivateMountNamespace() {
    if (::unshare(CLONE_NEWNS) != 0)
        return systemErrorText("unshare(CLONE_NEWNS), which needs root");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return systemErrorText("making the mounts private");
    return {};
}

// Mounts a tmpfs of `bytes` bytes on `folder`, owned by `owner` (uid and gid). Returns an error text,
// empty on success.
inline QString mountTmpfs(const QString& folder, qint64 bytes, uid_t owner = 0, const char* mode = "0755") {
    const QByteArray options = QStringLiteral("size=%1,mode=%2,uid=%3,gid=%3")
                                   .arg(bytes)
                                   .arg(QLatin1String(mode))
                                   .arg(owner)
                                   .toLatin1();
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0)
        return systemErrorText("mount -t tmpfs");
    return {};
}

inline QString unmount(const QString& folder) {
    if (::umount2(QFile::encodeName(folder).constData(), MNT_DETACH) != 0)
        return systemErrorText("umount");
    return {};
}

// Writes `filler` until the file system under it is full: the next write of anything fails with
// ENOSPC. Returns an error text, empty once it is full.
inline QString fillUp(const QString& filler) {
    const int fd =
        ::open(QFile::encodeName(filler).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return systemErrorText("creating the filler");
    static const char block[4096] = {};
    QString error;
    for (int i = 0; i < (1 << 20); ++i) {
        if (::write(fd, block, sizeof block) < 0) {
            if (errno != ENOSPC)
                error = systemErrorText("filling up");
            ::close(fd);
            return error;
        }
    }
    ::close(fd);
    return QStringLiteral("the file system never filled up");
}

// Drops root for good: the process continues as `uid`/`gid` with no supplementary groups and no
// capabilities, so that file permissions apply to it as to an ordinary user. Returns an error
// text, empty on success.
inline QString becomeUser(uid_t uid, gid_t gid) {
    if (::setgroups(0, nullptr) != 0)
        return systemErrorText("setgroups");
    if (::setresgid(gid, gid, gid) != 0)
        return systemErrorText("setresgid");
    if (::setresuid(uid, uid, uid) != 0)
        return systemErrorText("setresuid");
    if (::geteuid() != uid || ::setresuid(0, 0, 0) == 0)
        return QStringLiteral("root could not be dropped");
    return {};
}

} // namespace zorvik::testing
