#include "TALVORN/capture/library/CaptureLibrary.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(CaptureLibraryTest, SanitizedNames) {
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        {QStringLiteral("a/b:c"), QStringLiteral("a-b-c")},
        {QStringLiteral("  ..hidden  "), QStringLiteral("hidden")},
        {QStringLiteral("..."), QStringLiteral("Capture")},
        {QStringLiteral("    "), QStringLiteral("Capture")},
        {QStringLiteral(". x"), QStringLiteral("x")},
        {QStringLiteral("back\\slash \"quoted\" 🙂"), QStringLiteral("back\\slash \"quoted\" 🙂")},
    };
    for (const auto& row : cases)
        EXPECT_EQ(CaptureLibrary::sanitizedCaptureFileName(row.input), row.expected) << row.input.toStdString();

    const QString longName = QString(159, QLatin1Char('a')) + QStringLiteral(" ") + QString(40, QLatin1Char('b'));
    EXPECT_EQ(CaptureLibrary::sanitizedCaptureFileName(longName), QString(159, QLatin1Char('a')));
    // Characters, not code units: 200 emoji keep 160 whole emoji.
    QString emoji;
    for (int i = 0; i < 200; ++i)
        emoji += QStringLiteral("🙂");
    EXPECT_EQ(CaptureLibrary::sanitizedCaptureFileName(emoji).size(), 320);
}

TEST(CaptureLibraryTest, TimestampIsLocaleFree) {
    const QDateTime date(QDate(2026, 3, 5), QTime(14, 7, 9));
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QString text = CaptureLibrary::captureTimestamp(date);
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(text, QStringLiteral("2026-03-05 at 14.07.09"));
}

TEST(CaptureLibraryTest, KindsByExtension) {
    EXPECT_EQ(CaptureItem::kindForFile(QStringLiteral("Shot.PNG")), CaptureItem::Kind::image);
    EXPECT_EQ(CaptureItem::kindForFile(QStringLiteral("clip.M4V")), CaptureItem::Kind::video);
    EXPECT_FALSE(CaptureItem::kindForFile(QStringLiteral("notes.txt")));
    EXPECT_FALSE(CaptureItem::kindForFile(QStringLiteral("archive.tar.gz")));
    EXPECT_FALSE(CaptureItem::kindForFile(QStringLiteral("README")));
}

TEST(CaptureLibraryTest, NewCapturesNeverReplaceAFile) {
    const QString folder = QDir(testing::temporaryFolder()).filePath(QStringLiteral("nested/Captures"));
    CaptureLibrary library(folder);
    const QDateTime date(QDate(2026, 3, 5), QTime(14, 7, 9));
    const auto first = library.makeCaptureURL("one", QStringLiteral("Screenshot"), date);
    ASSERT_TRUE(testing::isOk(first));
    EXPECT_EQ(QFileInfo(first->path).fileName(), QStringLiteral("Screenshot 2026-03-05 at 14.07.09.png"));
    const auto second = library.makeCaptureURL("two", QStringLiteral("Screenshot"), date);
    ASSERT_TRUE(testing::isOk(second));
    EXPECT_EQ(QFileInfo(second->path).fileName(), QStringLiteral("Screenshot 2026-03-05 at 14.07.09 2.png"));

    // A dangling link in the third name's place is not followed: the write takes the next name.
    QFile::link(QDir(folder).filePath(QStringLiteral("elsewhere.png")),
                QDir(folder).filePath(QStringLiteral("Screenshot 2026-03-05 at 14.07.09 3.png")));
    const auto fourth = library.makeCaptureURL("four", QStringLiteral("Screenshot"), date);
    ASSERT_TRUE(testing::isOk(fourth));
    EXPECT_EQ(QFileInfo(fourth->path).fileName(), QStringLiteral("Screenshot 2026-03-05 at 14.07.09 4.png"));
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("elsewhere.png"))));

    QFile file(first->path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("one"));
    EXPECT_EQ(library.items().size(), 3);
}

TEST(CaptureLibraryTest, AFileInTheFolderPlaceFailsWithASentence) {
    const QString blocker = QDir(testing::temporaryFolder()).filePath(QStringLiteral("Captures"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    CaptureLibrary library(blocker);
    const auto saved = library.makeCaptureURL("x", QStringLiteral("Screenshot"), QDateTime::currentDateTime());
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().message.startsWith(QStringLiteral("The captures folder can't be used")));
}

TEST(CaptureLibraryTest, CopyPutsThePictureAndItsAddress) {
    CaptureLibrary library(testing::temporaryFolder());
    const auto item = library.makeCaptureURL("\x89PNG", QStringLiteral("Screenshot"), QDateTime::currentDateTime());
    ASSERT_TRUE(testing::isOk(item));
    platform::FakePasteboard pasteboard;
    ASSERT_TRUE(CaptureLibrary::copyToPasteboard(*item, pasteboard));
    ASSERT_TRUE(pasteboard.contents());
    const auto& entries = pasteboard.contents()->entries;
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].first, QStringLiteral("image/png"));
    EXPECT_EQ(entries[0].second, QByteArray("\x89PNG"));
    EXPECT_EQ(entries[1].first, QStringLiteral("text/uri-list"));
    EXPECT_TRUE(entries[1].second.startsWith("file:///"));
}

} // namespace
} // namespace talvorn
