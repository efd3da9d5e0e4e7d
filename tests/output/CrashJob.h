#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace talvorn::testing {

// The small job the crash tests kill: what it writes, so the leftovers can be checked against it.
inline const QString crashJobFolderName = QStringLiteral("Out");
inline const QString crashJobFileName = QStringLiteral("Out.bin");
inline const QString crashJobZipName = QStringLiteral("Out.zip");

inline QByteArray crashJobBytes(int size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + (i * 7) % 51);
    return bytes;
}

inline QList<QPair<QString, QByteArray>> crashJobTree()
{
    return {
        {QStringLiteral("docs/a.txt"), crashJobBytes(1000, 'a')},
        {QStringLiteral("docs/deep/b.txt"), crashJobBytes(10, 'b')},
        {QStringLiteral("c.bin"), crashJobBytes(300000, 'c')},
        {QStringLiteral("e/f/g.txt"), crashJobBytes(0, 'g')},
    };
}

inline QByteArray crashJobFile()
{
    return crashJobBytes(600000, 'z');
}

} // namespace talvorn::testing
