// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvik {

namespace {

QString systemText(int error) {
    return QString::fromStdString(std::generic_category().message(error));
}

// What stands at `path` when it is not something a regular file's reader or writer may open:
// checked on the path itself (lstat) and on what a link there leads to (stat). nullopt when a
// regular file, a link to one, or nothing at all is there (`exists` tells the last).
std::optional<FileFailure> unusableEntry(const QString& path, bool* exists) {
    const QByteArray name = QFile::encodeName(path);
    struct stat entry {};
    if (::lstat(name.constData(), &entry) != 0) {
        const int error = errno;
        *exists = false;
        // A file where a folder of the path belongs is the same as nothing for a reader; a writer
        // fails on it when it creates the folder.
        if (error == ENOENT || error == ENOTDIR)
            return std::nullopt;
        return FileFailure::fromSystemError(path, error);
    }
    *exists = true;
    struct stat target {};
    if (::stat(name.constData(), &target) != 0) {
        const int error = errno;
        if (error == ENOENT && S_ISLNK(entry.st_mode))
            return FileFailure(path,
                               QStringLiteral("a symbolic link to %1, which does not exist")
                                   .arg(QFileInfo(path).symLinkTarget()),
                               FileFailure::Cause::danglingLink);
        return FileFailure::fromSystemError(path, error);
    }
    if (S_ISDIR(target.st_mode))
        return FileFailure(path, QStringLiteral("a folder, not a file"), FileFailure::Cause::folder);
    if (!S_ISREG(target.st_mode))
        return FileFailure(path, QStringLiteral("not a regular file (a named pipe, socket or device)"),
                           FileFailure::Cause::notRegularFile);
    return std::nullopt;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

FileFailure FileFailure::fromSystemError(QString path, int error) {
    return FileFailure(std::move(path), systemText(error), Cause::system, error);
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maximumSize) {
    bool exists = false;
    if (auto unusable = unusableEntry(path, &exists))
        throw *unusable;
    if (!exists)
        return std::nullopt;
    // What was checked above may have been replaced since: the open never waits (a named pipe that
    // has taken the file's place opens at once), and what was opened is checked again.
    const Descriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        throw FileFailure::fromSystemError(path, errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        throw FileFailure::fromSystemError(path, errno);
    if (!S_ISREG(status.st_mode))
        throw FileFailure(path, QStringLiteral("not a regular file"), FileFailure::Cause::notRegularFile);

    QByteArray contents;
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw FileFailure::fromSystemError(path, errno);
        }
        if (count == 0)
            return contents;
        if (contents.size() + count > maximumSize)
            throw FileFailure(path, QStringLiteral("larger than %1 bytes, not read").arg(maximumSize));
        contents.append(buffer, count);
    }
}

void createFolder(const QString& folder) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()),
                                        error);
    if (error)
        throw FileFailure(folder, QString::fromStdString(error.message()), FileFailure::Cause::system,
                          error.value());
}

void writeFileAtomically(const QString& path, const QByteArray& contents) {
    bool exists = false;
    if (auto unusable = unusableEntry(path, &exists))
        throw *unusable;
    createFolder(QFileInfo(path).absolutePath());

    // Unbuffered, so that every write reaches the kernel here and its failure is seen here: with a
    // buffer, Qt 6.4's commit() flushes it, loses the flush's failure (a full disk) and renames the
    // short temporary file over the good one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw FileFailure(path, file.errorString());
    // A write may store only part of the data (the disk filled up meanwhile); the next one then
    // reports why.
    qint64 written = 0;
    while (written < contents.size()) {
        const qint64 count = file.write(contents.constData() + written, contents.size() - written);
        if (count <= 0)
            throw FileFailure(path, file.errorString());
        written += count;
    }
    // On the disk before it replaces the old file; a file system that cannot store it says so here.
    if (::fdatasync(file.handle()) != 0)
        throw FileFailure::fromSystemError(path, errno);
    if (!file.commit())
        throw FileFailure(path, file.errorString());
}

void removeFileIfPresent(const QString& path) {
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        throw FileFailure::fromSystemError(path, errno);
}

QString moveAside(const QString& path, const QString& suffix) {
    const QString aside = path + suffix;
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
        const int error = errno;
        throw FileFailure(path,
                          QStringLiteral("cannot move it aside to %1: %2").arg(aside, systemText(error)),
                          FileFailure::Cause::system, error);
    }
    return aside;
}

} // namespace zorvik
