/*
 * Copies real files and folders inside a temporary folder and checks what is on disk afterwards.
 * The first test calls DropBoxCopying directly, case after case on one tree, so later steps rely
 * on the files that earlier ones left. The second asks for free names, then sends files through a
 * DropBoxController and waits for its saving to end, and finishes with the fake clipboard.
 */
#include "TALVORN/files/shelf/DropBoxController.h"
#include "TALVORN/files/shelf/DropBoxCopying.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Real files in a folder beside the build.
class DropBoxCopyingTest : public ::testing::Test {
protected:
    // Creates the parent folders first, because opening a file for writing does not make them. Old
    // content is replaced, and the bytes are flushed when `file` is destroyed on return, so the
    // path can be read at once.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A file that cannot be opened reads as "<missing>", so an absent file is not mistaken for an
    // empty one.
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QStringList leftovers() const {
        QStringList names;
        // Without QDir::Hidden the dot names would be skipped. The listing does not go into
        // subfolders, which is why `copies` gets its own check.
        for (const QFileInfo& entry : QDir(dir.path()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            if (entry.fileName().startsWith(QLatin1Char('.')))
                names.append(entry.fileName());
        return names;
    }
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/drop-box-XXXXXX")};
};

TEST_F(DropBoxCopyingTest, aCopyReplacesOnlyOnceItIsWholeAndNeverOverwritesItsSource) {
    const QString source = write(QStringLiteral("report.txt"), "new");
    const QString target = write(QStringLiteral("saved/report.txt"), "old");
    ASSERT_TRUE(DropBoxCopying::copyReplacing(source, target).has_value());
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(read(source), "new");

    // Onto the source itself, by its own path or through a link: refused, the file intact.
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(source, link));
    // The link has a different path from the source, so comparing path strings alone would not
    // catch it. Reading the source after each round shows that the refusal came before anything
    // was truncated.
    for (const QString& onto : {source, link}) {
        const auto refused = DropBoxCopying::copyReplacing(source, onto);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(), QStringLiteral("That is the original. Choose another place for the copy."));
        EXPECT_EQ(read(source), "new");
    }

    // A folder whose copy fails half-way (a pipe cannot be copied) leaves the old one as it was.
    write(QStringLiteral("album/one.txt"), "1");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("album/pipe"))).constData(), 0600), 0);
    const QString oldAlbum = write(QStringLiteral("copies/album/kept.txt"), "kept");
    EXPECT_FALSE(DropBoxCopying::copyReplacing(dir.filePath(QStringLiteral("album")), dir.filePath(QStringLiteral("copies/album"))));
    EXPECT_EQ(read(oldAlbum), "kept");
    // Hidden entries are listed too, so a half-made copy left beside `album` would show up as a
    // second name.
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("copies"))).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot)
                    == QStringList{QStringLiteral("album")});
    // A folder cannot be saved into itself.
    EXPECT_FALSE(DropBoxCopying::copyReplacing(dir.filePath(QStringLiteral("album")), dir.filePath(QStringLiteral("album/inner"))));

    // A whole folder replaces the old one, with its contents; a link inside stays a link.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("album/pipe"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/hostname"), dir.filePath(QStringLiteral("album/elsewhere"))));
    // The same call failed above while the pipe was there. Now kept.txt has to disappear, since
    // the old folder is replaced and not merged with the new one.
    ASSERT_TRUE(DropBoxCopying::copyReplacing(dir.filePath(QStringLiteral("album")), dir.filePath(QStringLiteral("copies/album"))));
    EXPECT_EQ(read(dir.filePath(QStringLiteral("copies/album/one.txt"))), "1");
    EXPECT_FALSE(QFile::exists(oldAlbum));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("copies/album/elsewhere"))).isSymLink());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
}

TEST_F(DropBoxCopyingTest, copiesIntoAFolderTakeAFreeName) {
    const QString folder = dir.filePath(QStringLiteral("out"));
    write(QStringLiteral("out/a.txt"), "there");
    write(QStringLiteral("out/notes"), "there");
    // The number goes before the extension, so a.txt becomes "a 2.txt"; a name without an
    // extension gets it at the end.
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("free.txt"), QStringLiteral("free.txt")},
        {QStringLiteral("a.txt"), QStringLiteral("a 2.txt")},
        {QStringLiteral("notes"), QStringLiteral("notes 2")},
    };
    for (const auto& [wanted, given] : cases)
        EXPECT_EQ(DropBoxCopying::uniqueDestination(QDir(folder).filePath(wanted)), QDir(folder).filePath(given));

    // Through the box: three files, one of them a.txt, into that folder, off the main thread.
    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    platform::FakePasteboard board;
    // The two null pointers stand where the global input and the drag watcher go; this test calls
    // the box directly and needs neither.
    DropBoxController box({defaults, clock, nullptr, nullptr, &board});
    QList<ShelfIncoming> files;
    for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")})
        files.append(QUrl::fromLocalFile(write(QStringLiteral("in/") + name, name.toUtf8())));
    // Four items go in, but the text has no file to copy, so the message below counts 3 of 3.
    files.append(QStringLiteral("a text is no file"));
    box.add(files);
    const auto task = box.saveCopies(folder);
    ASSERT_TRUE(task.has_value());
    // saveCopies returns before the work is done. The message and the files are looked at once
    // isSaving turns false.
    ASSERT_TRUE(testing::waitUntil([&] { return !box.isSaving(); }, 5'000)) << "the copies";
    EXPECT_EQ(box.message(), QStringLiteral("Saved 3 of 3 to out."));
    // Each file holds its own name as its bytes, so "a.txt" inside "a 2.txt" proves which source
    // landed there.
    EXPECT_EQ(read(QDir(folder).filePath(QStringLiteral("a 2.txt"))), "a.txt");
    EXPECT_EQ(read(QDir(folder).filePath(QStringLiteral("a.txt"))), "there");

    // "Copied." only when the clipboard took the items.
    board.refuseWrites(true);
    box.copyToPasteboard();
    EXPECT_EQ(box.message(), QStringLiteral("These couldn't be copied. Try again."));
    board.refuseWrites(false);
    box.copyToPasteboard();
    EXPECT_EQ(box.message(), QStringLiteral("Copied."));
    // Saving took nothing out of the box: three files and a text are four entries, with three line
    // breaks between them. A missing format would count zero.
    EXPECT_EQ(board.data(QStringLiteral("UTF8_STRING")).value_or(QByteArray()).count('\n'), 3);
}

} // namespace
} // namespace talvorn
