/*
 * Checks the launcher entries made from script files, pages and session commands. The script tests
 * go from metadata text through a folder listing to a finished row, using real files in temporary
 * folders. The last test scores the built-in commands against typed words and looks at the winner.
 * One listing runs on a pool thread, so that a blocked read shows up as a timed-out wait.
 */
#include "TALVORN/launcher/search/LauncherCatalogue.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {
namespace {

// Creates or overwrites the file. Its contents are flushed when the QFile is destroyed, so a
// reader may open the path as soon as this returns.
void write(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(LauncherCatalogueTest, ScriptValueReadsEitherLaunchersMetadataLine) {
    struct Case {
        const char* text;
        std::optional<QString> title;
    };
    // The value is whatever follows the key, trimmed, and no separator is required: looking for
    // "title" in "titles x" leaves "s x".
    const Case cases[] = {
        {"#!/bin/sh\n# @raycast.title Deploy Site\n", QStringLiteral("Deploy Site")},
        {"# @talvorn.title \t Clean Builds \t\n", QStringLiteral("Clean Builds")},
        // An empty value is passed over for the next line that has one.
        {"# @raycast.title\n# @talvorn.title Second\n", QStringLiteral("Second")},
        {"# @raycast.title   \n\n# @raycast.title Later\n", QStringLiteral("Later")},
        // The key is case-sensitive and must follow the prefix.
        {"# @Raycast.title Wrong\n# @raycast.titles x\n", QStringLiteral("s x")},
        {"echo hello\n", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scriptValue(QStringLiteral("title"), QString::fromUtf8(c.text)), c.title) << c.text;
}

TEST(LauncherCatalogueTest, TheScriptsFolderListsAtMostTwoHundredWithTitlesAndSkipsDotFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Fifty files more than the limit, none with a title line, so each title has to come from the
    // file name.
    for (int i = 0; i < 250; ++i)
        write(dir.filePath(QStringLiteral("job-%1.sh").arg(i)), "#!/bin/sh\n");
    // If this file were listed, its title would not begin with "job-" and the loop below would
    // report it.
    write(dir.filePath(QStringLiteral(".hidden.sh")), "# @raycast.title Hidden\n");
    const QList<LauncherScript> scripts = loadScripts(dir.path());
    ASSERT_EQ(scripts.size(), mostScripts);
    QSet<QString> titles;
    for (const LauncherScript& script : scripts) {
        EXPECT_TRUE(script.title.startsWith(QStringLiteral("job-"))) << script.title.toStdString();
        EXPECT_FALSE(script.title.endsWith(QStringLiteral(".sh"))) << "the title drops the extension";
        EXPECT_FALSE(script.icon);
        titles.insert(script.title);
    }
    // A set drops repeats, so a full count proves that no script was listed twice.
    EXPECT_EQ(titles.size(), mostScripts);

    // With a single script in its own folder, first() is known to be that script whatever the
    // listing order.
    QTemporaryDir small;
    write(small.filePath(QStringLiteral("deploy.py")),
          "#!/usr/bin/env python3\n# @raycast.title Deploy Site\n# @raycast.icon 🚀\n");
    const QList<LauncherScript> one = loadScripts(small.path());
    ASSERT_EQ(one.size(), 1);
    const LauncherEntry entry = scriptEntry(one.first());
    EXPECT_EQ(entry.result.title, QStringLiteral("Deploy Site"));
    EXPECT_EQ(entry.result.icon.kind, LauncherResult::Icon::Kind::emoji);
    EXPECT_EQ(entry.result.icon.text, QStringLiteral("🚀"));
    // The id is built from the full path, so scripts that share a title still have different ids.
    EXPECT_EQ(entry.result.id, QStringLiteral("script.") + small.filePath(QStringLiteral("deploy.py")));
    ASSERT_EQ(entry.result.actions.size(), 2);
    EXPECT_EQ(entry.result.actions.at(1), LauncherAction{LauncherAction::Reveal{one.first().url}});

    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(loadScripts(small.filePath(QStringLiteral("missing"))).isEmpty());
}

TEST(LauncherCatalogueTest, AFifoInTheScriptsFolderIsListedByNameAndNeverWaitedOn) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.sh"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Only the first 4,000 characters of a long script are read: its late title is not seen.
    write(dir.filePath(QStringLiteral("long.sh")), QByteArray(5000, '#') + "\n# @raycast.title Too Late\n");

    // The lambda holds dir by reference, so the worker must have ended before this function
    // returns. Both ways out see to that: either the wait succeeded or waitForFinished() ran
    // before the fatal check.
    QFuture<QList<LauncherScript>> listing = QtConcurrent::run([&] { return loadScripts(dir.path()); });
    const bool finished = testing::waitUntil([&] { return listing.isFinished(); }, 3000);
    if (!finished) {
        // Let a reader stuck on the FIFO go, so the failure below ends the test instead of hanging it.
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        // A non-blocking open for writing fails when nobody has the FIFO open for reading, so
        // there may be nothing to close. If it succeeds, closing it gives the stuck reader its end
        // of file.
        if (writer >= 0)
            ::close(writer);
        listing.waitForFinished();
    }
    ASSERT_TRUE(finished) << "reading the scripts folder waited on a FIFO";
    QStringList titles;
    for (const LauncherScript& script : listing.result())
        titles.append(script.title);
    // Sorted because the test does not depend on the order in which the folder is listed.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("long"), QStringLiteral("pipe")}));
}

TEST(LauncherCatalogueTest, PagesAndSessionCommandsAreEntriesFoundByTheirWords) {
    const QList<LauncherEntry> pages = pageEntries();
    EXPECT_EQ(pages.size(), 31) << "every page but home";
    EXPECT_EQ(pages.first().result.id, QStringLiteral("page.keepAwake"));
    EXPECT_EQ(pages.first().result.actions.first(), LauncherAction{LauncherAction::Page{TalvornDestination::keepAwake}});

    const QList<LauncherEntry> commands = systemCommandEntries();
    // Returns the title of the best-scoring command, or an empty string if none scores above zero.
    // The strict comparison lets the earlier command win a tie.
    const auto best = [&](const char* typed) -> QString {
        const LauncherQuery query = LauncherQuery::fromTyped(QString::fromUtf8(typed));
        QString title;
        double top = 0;
        for (const LauncherEntry& entry : commands) {
            if (const std::optional<double> score = matchScore(entry, query); score && *score > top) {
                top = *score;
                title = entry.result.title;
            }
        }
        return title;
    };
    // The typed word is not in the winning title, so the match has to come from the entry's extra
    // words.
    EXPECT_EQ(best("reboot"), QStringLiteral("Restart…"));
    EXPECT_EQ(best("theme"), QStringLiteral("Toggle Dark Mode"));
    EXPECT_EQ(best("power off"), QStringLiteral("Shut Down…"));
    for (const LauncherEntry& entry : commands) {
        EXPECT_TRUE(entry.result.id.startsWith(QStringLiteral("sys.")));
        EXPECT_EQ(entry.result.subtitle, QStringLiteral("System"));
        // The titles that ask first end in the one ellipsis character, never three full stops.
        EXPECT_FALSE(entry.result.title.endsWith(QStringLiteral("...")));
    }
}

} // namespace
} // namespace talvorn
