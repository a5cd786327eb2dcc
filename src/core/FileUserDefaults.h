#pragma once

#include "UserDefaults.h"

#include <QMap>

#include <memory>
#include <optional>

namespace zorvik {

// One JSON document per domain, "<directory>/<domain>.json", each value tagged with its type and
// every change written atomically. A file that cannot be read is reported through loadError() and
// treated as empty; it is moved aside to "<domain>.json.corrupt" before the first write, never
// silently overwritten.
class FileUserDefaults final : public UserDefaults {
public:
    FileUserDefaults(QString directory, QString domain);

    // "<user config dir>/zorvik".
    static QString defaultDirectory();

    QVariant object(const QString& key) const override;
    void setObject(const QString& key, const QVariant& value) override;
    void removeObject(const QString& key) override;
    std::unique_ptr<UserDefaults> suite(const QString& name) const override;

    QString filePath() const;
    // Why the file could not be read at construction, if it could not.
    std::optional<QString> loadError() const { return loadError_; }
    // Why the last write failed; none after a successful one.
    std::optional<QString> writeError() const { return writeError_; }

private:
    void load();
    void save();

    QString directory_;
    QString domain_;
    QMap<QString, QVariant> values_;
    std::optional<QString> loadError_;
    std::optional<QString> writeError_;
    bool corruptFilePending_ = false;
};

} // namespace zorvik
