// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/UserDefaults.h"

#include <QMap>

#include <memory>
#include <optional>

namespace zorvik {

// One JSON document per domain, "<directory>/<domain>.json", each value tagged with its type and
// every change written atomically. There is one object per file in a process (open() hands out the
// one that exists), so every writer of a domain changes the same keys and none drops another's.
//
// A file that exists but cannot be used (not readable, not of this format) is reported through
// loadError() and the domain starts empty; before the first write the file is moved aside to
// "<domain>.json.corrupt", never overwritten.
class FileUserDefaults final : public UserDefaults {
public:
    // The object of "<directory>/<domain>.json": the one already open in this process, else a new
    // one that reads the file now.
    static std::shared_ptr<FileUserDefaults> open(const QString& directory, const QString& domain);

    QVariant object(const QString& key) const override;
    void setObject(const QString& key, const QVariant& value) override;
    void removeObject(const QString& key) override;
    std::shared_ptr<UserDefaults> suite(const QString& name) const override;
    std::optional<QString> loadError() const override { return loadError_; }

    QString filePath() const;

private:
    FileUserDefaults(QString directory, QString domain);

    void load();
    // Makes `values` the stored domain, or throws a FileFailure with the file as it was.
    void save(const QMap<QString, QVariant>& values);

    QString directory_;
    QString domain_;
    QMap<QString, QVariant> values_;
    std::optional<QString> loadError_;
    // The file on disk could not be used: it goes aside before anything is written in its place.
    bool keepFileAside_ = false;
};

} // namespace zorvik
