#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>

#include <chrono>

namespace talvorn {

// The drop box's own temporary folder, which holds one job folder per ZIP or cut-out. It is private
// to the user (the shared /tmp would let another account plant the folder or links in it), and the
// sweep never follows a link: a link found in it is removed as a link.
namespace DropBoxTemporaryFolder {

// "$XDG_RUNTIME_DIR/TALVORN Drop Box", else "TALVORN/Drop Box" in the user's cache folder.
QString location();

// The entry of `folder` that `path` lies in ("" when it lies outside): the job folder of a result.
QString jobFolderOf(const QString& folder, const QString& path);

// Removes every entry of `folder` created at least `maxAge` before `now` (an entry whose creation
// date can't be read counts as new), except the entries named in `spared`. A folder that is a link or
// belongs to another user is left alone. Failures are skipped; the answer is how many entries went.
// Blocks on the disk: call it off the main thread.
int removeStale(const QString& folder, const QDateTime& now, std::chrono::seconds maxAge, const QSet<QString>& spared);

} // namespace DropBoxTemporaryFolder

} // namespace talvorn
