#pragma once

#include <QByteArray>
#include <QString>
#include <expected>
#include <optional>
#include <sys/types.h>

namespace quorvel {

// The folder that holds the helper's ownership journals, opened without following a symbolic link and
// believed only when it belongs to `owner` and nobody else may write in it. Files inside are opened
// relative to that handle, never through a path built from anything a client sent.
class StateFolder final {
public:
    StateFolder(QString path, uid_t owner);

    const QString& path() const { return m_path; }
    uid_t owner() const { return m_owner; }

    // A journal file's bytes (at most `maxBytes`), nothing when there is no file, or false when the folder
    // or the file fails a check: the file must belong to the owner, have one link, be a regular file with
    // no group or other permission bits and hold at most `maxBytes`.
    std::expected<std::optional<QByteArray>, bool> read(const QString& name, qint64 maxBytes) const;
    // Creates the file exclusively with mode 0600, writes `bytes` and flushes file and folder. A file whose
    // bytes could not be written is removed at once, so it can never be mistaken for a journal later.
    bool create(const QString& name, const QByteArray& bytes) const;
    // Replaces the file atomically: a new temporary file (".<name>.<UUID>", exclusive, mode `mode`, private
    // unless asked otherwise) is written, flushed and renamed over `name`, then the folder is flushed. On
    // failure the earlier file is untouched and the temporary one removed.
    bool replace(const QString& name, const QByteArray& bytes, mode_t mode = 0600) const;
    // Removes the file and flushes the folder; true when it is gone (also when there was none).
    bool remove(const QString& name) const;

private:
    int openFolder() const;

    QString m_path;
    uid_t m_owner;
};

} // namespace quorvel
