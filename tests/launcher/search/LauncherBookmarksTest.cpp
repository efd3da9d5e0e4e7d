/*
 * Builds throwaway home folders holding browser bookmark files and checks which launcher entries
 * come out of them. writeBookmarks puts the JSON on disk, read() turns the fixture's home into
 * locations and those into entries, and titles() cuts the entries down to an ordered list for
 * comparison. The files have to be in place before read() is called; a later call sees what was
 * added since.
 */
#include "TALVORN/launcher/search/LauncherBookmarks.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace talvorn {
namespace {

// A leaf of the bookmark tree. The type "url" sets it apart from a "folder" node, which carries
// children instead of an address.
QJsonObject bookmark(const QString& name, const QString& url) {
    return QJsonObject{{"type", "url"}, {"name", name}, {"url", url}};
}

// Replaces any file already in the folder, because opening with WriteOnly truncates. A failed
// ASSERT_TRUE returns only from this helper, so the calling test carries on and then fails on its
// entries.
void writeBookmarks(const QString& folder, const QJsonArray& children) {
    ASSERT_TRUE(QDir().mkpath(folder));
    const QJsonObject root{
        {"roots", QJsonObject{{"bookmark_bar", QJsonObject{{"type", "folder"}, {"children", children}}}}}};
    QFile file(folder + "/Bookmarks");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The data may still be buffered here; the QFile closes and flushes it when it goes out of
    // scope, so the file is complete once the helper returns.
    file.write(QJsonDocument(root).toJson());
}

QStringList titles(const QList<LauncherEntry>& entries) {
    QStringList list;
    for (const LauncherEntry& entry : entries)
        list.append(entry.result.title);
    return list;
}

class LauncherBookmarksTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    QString config() const { return home.filePath(".config"); }
    QList<LauncherEntry> read() const {
        return bookmarkEntries(LauncherBookmarkLocations::forHome(home.path(), config()));
    }
    // Removed with its contents when the fixture is destroyed, so no test sees another test's
    // profiles.
    QTemporaryDir home;
};

TEST_F(LauncherBookmarksTest, TitlesFiltersAndRowsOfBookmarks) {
    const QJsonObject nested{{"type", "folder"},
                             {"children", QJsonArray{bookmark("Deep Page", "https://deep.example.org/a")}}};
    writeBookmarks(config() + "/google-chrome/Default",
                   QJsonArray{bookmark("Debian Wiki", "https://wiki.debian.org/FrontPage"),
                              bookmark("", "https://www.example.com/"),
                              bookmark("www.news.example: today", "https://www.news.example/today"),
                              bookmark("Search?", "https://search.example/"),
                              bookmark("Log in", "https://accounts.example/login?next=1"),
                              bookmark("Callback", "https://app.example/done?state=abc"),
                              bookmark("Bookmarklet", "javascript:alert(1)"),
                              bookmark("Local", "file:///etc/hosts"),
                              bookmark("Broken", "https://exa mple.org/"), nested});
    // The same address in a browser read later gives nothing more; Opera's file sits in its folder.
    writeBookmarks(config() + "/chromium/Default", QJsonArray{bookmark("Again", "https://wiki.debian.org/FrontPage")});
    writeBookmarks(config() + "/opera", QJsonArray{bookmark("Opera Page", "https://opera.example/")});

    const QList<LauncherEntry> entries = read();
    EXPECT_EQ(titles(entries), (QStringList{"Debian Wiki", "example.com", "news.example/today", "search.example",
                                            "Deep Page", "Opera Page"}));
    const LauncherResult& wiki = entries.front().result;
    EXPECT_EQ(wiki.id, "bookmark.https://wiki.debian.org/FrontPage");
    EXPECT_EQ(wiki.subtitle, "wiki.debian.org");
    EXPECT_EQ(wiki.section, LauncherSection::bookmarks);
    EXPECT_EQ(wiki.kind, "Bookmark");
    EXPECT_FALSE(wiki.category);
    // The order counts: Return performs the first action of a row and Ctrl+Return the second.
    EXPECT_EQ(wiki.actions, (QList<LauncherAction>{
                                LauncherAction{LauncherAction::Open{QUrl("https://wiki.debian.org/FrontPage")}},
                                LauncherAction{LauncherAction::Copy{"https://wiki.debian.org/FrontPage"}}}));
    EXPECT_EQ(entries.front().keywords, QStringList{"wiki.debian.org"});
}

TEST_F(LauncherBookmarksTest, OnlyWebAddressesWithAHostAreListed) {
    // The first three parse without a host. The one in capitals has a host and is still left out,
    // so an address counts only with its scheme in small letters.
    writeBookmarks(config() + "/google-chrome/Default",
                   QJsonArray{bookmark("No host", "https:/.www.debian.org/"), bookmark("Path only", "http:debian.org"),
                              bookmark("Empty host", "https:///path"), bookmark("Capitals", "HTTPS://upper.example/"),
                              bookmark("Kept", "http://kept.example/")});
    const QList<LauncherEntry> entries = read();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.front().result.id, "bookmark.http://kept.example/");
}

TEST_F(LauncherBookmarksTest, ReadsAtMostSixProfilesAndFourThousandBookmarks) {
    const QString chrome = config() + "/google-chrome";
    QStringList profiles{"Default"};
    for (int i = 1; i <= 7; ++i)
        profiles.append(QString("Profile %1").arg(i));
    for (const QString& profile : profiles)
        writeBookmarks(chrome + "/" + profile, QJsonArray{bookmark(profile, "https://" + QString(profile).remove(' ') + ".example/")});
    writeBookmarks(chrome, QJsonArray{bookmark("Own folder", "https://own.example/")});
    // The local list hides the member function of the same name, hence this->read() here and
    // below.
    const QStringList read = titles(this->read());
    EXPECT_EQ(read.size(), 6);
    EXPECT_FALSE(read.contains("Own folder"));

    QJsonArray many;
    // The Chrome files are still on disk and are read first, so their 6 entries plus 3,994 of
    // these fill the limit of 4,000, which spans all browsers. Each address is different because
    // repeated ones would be dropped and lower the count.
    for (int i = 0; i < 4100; ++i)
        many.append(bookmark(QString("Page %1").arg(i), QString("https://many.example/%1").arg(i)));
    writeBookmarks(config() + "/chromium/Default", many);
    writeBookmarks(config() + "/opera", QJsonArray{bookmark("Late", "https://late.example/")});
    const QList<LauncherEntry> capped = this->read();
    EXPECT_EQ(capped.size(), 4000);
    EXPECT_FALSE(titles(capped).contains("Late"));
}

TEST_F(LauncherBookmarksTest, AFifoOrABrokenFileIsSkippedWithoutWaiting) {
    ASSERT_TRUE(QDir().mkpath(config() + "/google-chrome/Default"));
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here,
    // so a plain open would hang the test.
    ASSERT_EQ(mkfifo(QFile::encodeName(config() + "/google-chrome/Default/Bookmarks").constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(config() + "/chromium/Default"));
    QFile broken(config() + "/chromium/Default/Bookmarks");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{ not json");
    // The object stays in scope during read(), so it is closed by hand to get the text onto the
    // disk first.
    broken.close();
    writeBookmarks(config() + "/opera", QJsonArray{bookmark("Opera Page", "https://opera.example/")});
    EXPECT_EQ(titles(read()), QStringList{"Opera Page"});
}

} // namespace
} // namespace talvorn
