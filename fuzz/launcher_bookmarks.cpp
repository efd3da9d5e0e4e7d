// A browser's bookmarks file, which any web page the user bookmarks fills: whatever the bytes, the
// launcher lists at most 4000 web addresses, each once, and only http and https ones.
#include "TALVORN/launcher/search/LauncherBookmarks.h"
#include "fuzz/FuzzCheck.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir home;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString profile = home.filePath(QStringLiteral(".config/google-chrome/Default"));
    QDir().mkpath(profile);
    QFile file(profile + QStringLiteral("/Bookmarks"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(bytes);
    file.close();

    const QList<talvorn::LauncherEntry> entries = talvorn::bookmarkEntries(
        talvorn::LauncherBookmarkLocations::forHome(home.path(), home.filePath(QStringLiteral(".config"))));
    require(entries.size() <= 4000, "at most 4000 bookmarks", bytes);
    QSet<QString> ids;
    for (const talvorn::LauncherEntry& entry : entries) {
        require(!ids.contains(entry.result.id), "each address once", bytes);
        ids.insert(entry.result.id);
        require(entry.result.id.startsWith(QStringLiteral("bookmark.http://")) ||
                    entry.result.id.startsWith(QStringLiteral("bookmark.https://")),
                "only web addresses", bytes);
    }
    return 0;
}
