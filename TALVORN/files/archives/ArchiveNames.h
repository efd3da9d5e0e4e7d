#pragma once

#include <QString>

#include <functional>

namespace talvorn {

// Whether an item, file or folder, exists at a path; a dangling link counts as taken.
using ArchiveItemExists = std::function<bool(const QString& path)>;
bool archiveItemExists(const QString& path);

// The name of the folder an archive opens into: its file name with the archive part at the end cut
// off once (Photos.tar.gz → Photos, Film.part1.rar → Film), "Extracted" when nothing is left.
QString archiveFolderName(const QString& fileName);

// `name` when nothing in `folder` has it, else the first free of "name 2" … "name 999", else
// "name 999" all the same: the writer refuses a taken name later, so this only proposes.
QString numberedArchiveName(const QString& folder, const QString& name, const ArchiveItemExists& exists);

// The same for a file with an extension: "base.ext", then "base 2.ext" … "base 999.ext".
QString numberedArchiveFileName(const QString& folder, const QString& base, const QString& extension,
                                const ArchiveItemExists& exists);

} // namespace talvorn
