#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace talvorn {

// One local file or folder as the Shelf and the clipboard keep it: the opaque bookmark that finds it
// again, the path it last had, and the identity (volume, inode, birth time) that tells it is still
// the same item. Where the filesystem keeps no birth time, the change time stands in for it.
struct ShelfFileReference {
    QByteArray bookmark;
    QString lastKnownPath;
    QString volume;
    quint64 inode = 0;
    qint64 birthSeconds = 0;
    qint64 birthNanoseconds = 0;
    bool isDirectory = false;

    // A bookmark of 1 to 65,536 bytes, an absolute path of at most 16,384 UTF-8 bytes, a volume of 1 to
    // 1,024 characters, an inode, a birth time after 1970 with its nanoseconds below one second.
    bool isValid() const {
        return !bookmark.isEmpty() && bookmark.size() <= 65'536 && lastKnownPath.startsWith(QLatin1Char('/'))
               && lastKnownPath.toUtf8().size() <= 16'384 && !volume.isEmpty() && volume.size() <= 1'024 && inode != 0
               && birthSeconds > 0 && birthNanoseconds >= 0 && birthNanoseconds < 1'000'000'000;
    }

    friend bool operator==(const ShelfFileReference&, const ShelfFileReference&) = default;
};

} // namespace talvorn
