/*
 * Shortens a path by plain text comparison with the home folder.
 */
#include "TALVORN/kit/HomeAbbreviatedPath.h"

#include <QDir>

namespace talvorn {

QString homeAbbreviatedPath(const QString& path) {
    const QString home = QDir::homePath();
    if (path == home)
        return QStringLiteral("~");
    // The slash stays in the tail: nine characters off "/home/ana/x" leave "/x".
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

} // namespace talvorn
