#pragma once

#include <QString>

namespace talvorn {

// A path as the file pages show it: the user's home folder written "~", so "/home/ana/Photos" reads
// "~/Photos"; a path outside the home folder, or one that only starts with its name
// ("/home/anabel"), is left as it is.
QString homeAbbreviatedPath(const QString& path);

} // namespace talvorn
