#pragma once

#include <QString>
#include <QStringList>

namespace talvorn {

// The most pictures one folder of a collection contributes before the walk moves on.
inline constexpr qsizetype wallpaperPictureLimit = 2000;

// The pictures of a collection's folders, in the order the page shows them: those directly in a folder
// first, then those one folder down, each group by file name with numbers read as numbers and case
// ignored. The walk follows no link (a linked picture or folder is not listed), skips hidden entries,
// counts a desktop wallpaper package's "contents/images" as the package's own level, and keeps regular
// files whose name says image. A folder that can't be read contributes nothing. Reads the disk: never on
// the main thread.
QStringList findWallpaperPictures(const QStringList& folders);

// The page's order of picture paths (stable): fewer path components first, then file name.
void sortWallpaperPictures(QStringList& paths);

} // namespace talvorn
