#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace talvorn {

// One local file or folder as the Shelf and the clipboard keep it: the opaque bookmark that finds it
// again, the path it last had, and the identity (volume, inode, birth time) that tells it is still
// the same item.
struct ShelfFileReference {
    QByteArray bookmark;
    QString lastKnownPath;
    QString volume;
    quint64 inode = 0;
    qint64 birthSeconds = 0;
    qint64 birthNanoseconds = 0;
    bool isDirectory = false;

    friend bool operator==(const ShelfFileReference&, const ShelfFileReference&) = default;
};

} // namespace talvorn
