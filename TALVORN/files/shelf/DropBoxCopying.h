#pragma once

#include <QString>
#include <expected>

namespace talvorn {

// The drop box's file copies. A copy never removes anything before it is complete: it is written
// under a temporary name beside the destination and renamed into place, and a copy onto its own
// source is refused. Sources are never moved or changed. Any thread; they block on the disk.
namespace DropBoxCopying {

// `wanted` when nothing is there, else "name 2.ext" … "name 999.ext", else a fresh random name
// with the same extension, all in the same folder.
QString uniqueDestination(const QString& wanted);

// Copies the file or folder (with its contents; links are copied as links, never followed) to
// `destination`, replacing what stands there only once the copy is whole. A sentence on failure.
std::expected<void, QString> copyReplacing(const QString& source, const QString& destination);

// Copies into `folder` under a free name; the path written.
std::expected<QString, QString> copyIntoFolder(const QString& source, const QString& folder);

} // namespace DropBoxCopying

} // namespace talvorn
