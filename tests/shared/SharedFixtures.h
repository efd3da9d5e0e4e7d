/*
 * Puts fixture trees and small files on disk for tests and reads results back, so a test changes
 * its own copy, never the source tree.
 */
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace talvorn::testing {

// A writable copy of a fixture tree under tests/fixtures/quorvel/<name>, in `target`.
inline QString copyQuorvelFixture(const QString& name, const QString& target) {
    const QString source =
        QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/quorvel/") + name;
    QDirIterator it(source, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // What follows the source path keeps its leading slash: for fixture `a`,
        // `.../quorvel/a/b/c.txt` lands at `target` + `/b/c.txt`.
        const QString copy = target + file.mid(source.size());
        QDir().mkpath(QFileInfo(copy).path());
        QFile::copy(file, copy);
        // QFile::copy carries the source's permissions over, so a read-only fixture would
        // otherwise give a copy no test could write.
        QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                   QFileDevice::ReadOther);
    }
    return target;
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll().trimmed();
}

} // namespace talvorn::testing
