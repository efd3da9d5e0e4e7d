/*
 * Gives tests real files to work on: it writes, reads and hashes them, and reads or sets the tags
 * kept in an extended attribute. Constructing Folders creates the source and output directories,
 * and ruleFor() then turns them into references through FileRuleFiles, so the directories must
 * exist first. Write and reference failures are reported to gtest, while the readers return an
 * empty value.
 */
#pragma once

// Folders, files and saved rules on a real disk for the File Rules tests.

#include "TALVORN/files/rules/FileRuleFiles.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sys/xattr.h>

namespace talvorn::files::testing {

// A failed ASSERT leaves only this helper; the calling test goes on.
inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that can't be opened reads the same as an empty one, so digest() gives both the same
// hash.
inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray digest(const QString& path) {
    return QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256);
}

inline ArchiveDestination reference(const QString& path) {
    FileRuleFiles files;
    auto made = files.folderReference(path);
    EXPECT_TRUE(made) << (made ? std::string() : made.error().message.toStdString());
    return made ? *made : ArchiveDestination{};
}

// A source and an output folder under one temporary folder.
struct Folders {
    QString root = talvorn::testing::temporaryFolder();
    // Members are initialised in this order, so both paths follow the root, including one passed
    // to the constructor.
    QString source = root + QStringLiteral("/source");
    QString output = root + QStringLiteral("/output");
    Folders() {
        QDir().mkpath(source);
        QDir().mkpath(output);
    }
    explicit Folders(QString at) : root(std::move(at)) {
        QDir().mkpath(source);
        QDir().mkpath(output);
    }
    QString in(const QString& name) const { return source + QLatin1Char('/') + name; }
    QString out(const QString& name) const { return output + QLatin1Char('/') + name; }
};

inline FileRule ruleFor(const Folders& folders, FileRuleAction action) {
    FileRule rule = FileRule::newRule();
    rule.name = QStringLiteral("Tidy");
    rule.action = action;
    rule.source = reference(folders.source);
    // Sets just what validation asks of the action: an output folder, a prefix or a tag.
    if (fileRuleActionWritesOutput(action))
        rule.destination = reference(folders.output);
    if (action == FileRuleAction::rename)
        rule.prefix = QStringLiteral("done-");
    if (action == FileRuleAction::tag)
        rule.addedTag = QStringLiteral("Invoice");
    return rule;
}

inline QString tagsOf(const QString& path) {
    char buffer[4096];
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), fileTagsAttribute, buffer, sizeof buffer);
    // A missing attribute and a value over 4096 bytes both give an empty string.
    return size < 0 ? QString() : QString::fromUtf8(buffer, size);
}

inline bool setTags(const QString& path, const QByteArray& value) {
    // Flags of 0 create the attribute or replace the one there.
    return ::setxattr(QFile::encodeName(path).constData(), fileTagsAttribute, value.constData(), size_t(value.size()), 0) == 0;
}


} // namespace talvorn::files::testing
