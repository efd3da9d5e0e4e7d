#pragma once

#include <QByteArray>
#include <QString>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn::platform::DefaultsFiles {

// The settings store's own file work around its database: reads and renames that never follow a
// name into something else, never replace a name and never hang on what is not a regular file. Every
// call blocks on the file system; the store calls them under its lock.

QByteArray encoded(const QString& path);
bool pathExists(const QString& path);
// open() again while a signal interrupts it; -1 with errno as open() leaves it.
int openRetrying(const QString& path, int flags);
bool syncFolder(const QString& folder);

// Why the file at `path` is no SQLite database, judged before SQLite opens it: given a file whose
// header it rejects, or an empty one, SQLite deletes the write-ahead log beside it, which would then
// be lost for good. The header checks are SQLite's own: magic, page size, format versions and the
// fixed payload fractions.
std::optional<QString> notADatabase(const QString& path);

// Renames without ever replacing an existing name; 0, or the errno. Falls back to link + unlink on
// file systems that do not know RENAME_NOREPLACE; link refuses an existing name just as well.
int renameNoReplace(const QString& from, const QString& to);

// The first of "<base><suffix>", "<base><suffix>-2", … that `taken` does not answer true for.
std::optional<QString> freeName(const QString& base, const QString& suffix,
                                const std::function<bool(const QString&)>& taken);

// The earlier settings file, read only when it is a regular file (a FIFO in its place must not hang
// the start). Nothing when there is none.
std::expected<std::optional<QByteArray>, QString> readEarlierFile(const QString& path);

} // namespace talvorn::platform::DefaultsFiles
