/*
 * Tests the notes store without its page: titles, file names, what a reading lists, order and
 * search, delayed writes, conflicts, the Trash and a kill during a save. An edit goes through
 * update() into memory, waits as a pending save, and reaches the disk after a pause or at
 * flushSaves(). The tests read and write the files directly, as another program would, and compare
 * them with what the controller holds. Names and times come from a clock the tests move by hand;
 * pins are kept in the defaults, apart from the files.
 */
#include "TALVORN/launcher/notes/Notes.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/FakeTrash.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {
namespace {

// ASSERT_TRUE needs a function that returns void, and a failure leaves only this helper. The file
// is closed, and its bytes written out, when the function returns.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The marker keeps a file that can't be opened apart from an empty one: an empty note must read as
// no bytes at all, and a plain empty result would pass for it.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A save that renames a new file over the old one gives the path another inode, so an unchanged
// number shows that no such save took place. 0 stands for a path that can't be read.
ino_t inodeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// The controller is built by make() while the fixture is being set up, so the folder, the fakes
// and the clock must be declared before it.
struct NotesTest : ::testing::Test {
    QTemporaryDir home;
    QString folder = home.path() + QStringLiteral("/Notes");
    platform::FakeDefaults defaults;
    platform::FakePasteboard pasteboard;
    platform::FakeTrash trash;
    // To the minute this gives the file name "Note 2026-03-04 0915.md"; the tests that add seconds
    // to it rely on that start.
    QDateTime clock = QDateTime(QDate(2026, 3, 4), QTime(9, 15, 30));
    std::unique_ptr<NotesController> notes = make();

    // A second call gives a fresh controller over the same folder and defaults, as after a
    // restart. The clock is read through the fixture at each call, so moving it reaches a
    // controller that already exists.
    std::unique_ptr<NotesController> make() {
        return std::make_unique<NotesController>(
            folder, NotesController::Dependencies{defaults, &pasteboard, &trash, [this] { return clock; }});
    }

    // The reading ends later, with a signal. The spy is set up before the call so that the signal
    // can't slip by between the two.
    void reload(NotesController& controller) {
        QSignalSpy done(&controller, &NotesController::reloaded);
        controller.reload();
        ASSERT_TRUE(testing::waitUntil([&] { return done.count() > 0; }, 5000)) << "the folder's reading";
    }

    QStringList ids() const {
        QStringList found;
        for (const Note& n : notes->ordered())
            found.append(n.id());
        return found;
    }
};

TEST(NoteTest, TitleAndPreviewFollowTheNonEmptyLines) {
    struct Case {
        QString text, title, preview;
    };
    // The title comes from the first line alone: "   \nhello" is titled "New Note" although text
    // follows, and "hello" goes to the preview. Leading "#" marks and blanks are dropped, and the
    // later lines are joined by single spaces, without the blank ones. The Unicode line and
    // paragraph separators, U+0085, vertical tab and form feed end a line as "\n" does. The title
    // stops at 80 characters: 79 "x" and an accented "e" are 81 code units but 80 characters, so
    // the accent stays and "zz" goes.
    const Case cases[] = {
        {QString(), QStringLiteral("New Note"), QString()},
        {QStringLiteral("  # Groceries\n\nmilk\r\neggs"), QStringLiteral("Groceries"), QStringLiteral("milk eggs")},
        {QStringLiteral("   \nhello"), QStringLiteral("New Note"), QStringLiteral("hello")},
        {QStringLiteral("##  \t# \u2028later"), QStringLiteral("New Note"), QStringLiteral("later")},
        {QStringLiteral("a\u2029b\u0085c\vd\fe"), QStringLiteral("a"), QStringLiteral("b c d e")},
        {QString(100, u'x'), QString(80, u'x'), QString()},
        // Cut at user-perceived characters: an accent stays with its letter.
        {QString(79, u'x') + QStringLiteral("e\u0301zz"), QString(79, u'x') + QStringLiteral("e\u0301"), QString()},
    };
    for (const Case& c : cases) {
        const Note note{QStringLiteral("/n/x.md"), c.text, {}};
        EXPECT_EQ(note.title(), c.title) << c.text.toStdString();
        EXPECT_EQ(note.preview(), c.preview) << c.text.toStdString();
    }
}

TEST_F(NotesTest, NewNamesNeverTakeAnExistingItemAndTheFolderIsMadeOnTheFirstNote) {
    EXPECT_FALSE(QFileInfo::exists(folder));
    // An empty note still makes a file, so this also creates the folder.
    const auto first = notes->addNote(QString());
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, QStringLiteral("Note 2026-03-04 0915.md"));
    EXPECT_EQ(readFile(folder + u'/' + *first), QByteArray());
    // A folder and a dangling link at the next candidates count as taken too.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("Note 2026-03-04 0915 2.md")));
    // A check that follows links would call this name free, since the link's target doesn't exist;
    // the name has to be tested as it stands in the folder.
    ASSERT_EQ(::symlink("/nowhere", QFile::encodeName(folder + QStringLiteral("/Note 2026-03-04 0915 3.md")).constData()),
              0);
    const auto fourth = notes->addNote(QStringLiteral("milk"));
    ASSERT_TRUE(fourth);
    // The plain name is held by the first note, " 2" by the folder and " 3" by the link, so " 4"
    // is the first one free. The text "milk" has no part in the name.
    EXPECT_EQ(*fourth, QStringLiteral("Note 2026-03-04 0915 4.md"));
    EXPECT_EQ(readFile(folder + u'/' + *fourth), QByteArray("milk"));
    ASSERT_EQ(notes->notes().size(), 2);
    // The time is the injected clock's, not the one the file system gave the new file.
    EXPECT_EQ(notes->notes().last().modified, clock);
    EXPECT_FALSE(notes->message());
}

TEST_F(NotesTest, ANoteThatCannotBeWrittenSaysWhereAndWhyAndKeepsItsText) {
    // A plain file in the folder's place makes the creation fail whoever runs the test, which
    // taking away permissions wouldn't do for root.
    writeFile(folder, "a file where the folder should be");
    EXPECT_FALSE(notes->addNote(QStringLiteral("x")));
    EXPECT_TRUE(notes->notes().isEmpty());
    EXPECT_EQ(notes->waitingNotes(), QStringList{QStringLiteral("x")});
    // Only the start is compared, because the reason after the colon depends on the failure.
    EXPECT_TRUE(notes->message().value_or(QString()).startsWith(QStringLiteral("A new note isn't saved in ") + folder +
                                                                QStringLiteral(" yet: ")))
        << notes->message().value_or(QString()).toStdString();
    // An empty note holds nothing to keep: only said.
    EXPECT_FALSE(notes->addNote(QString()));
    // The failed empty note isn't added, and the text kept from the first failure is still there.
    EXPECT_EQ(notes->waitingNotes(), QStringList{QStringLiteral("x")});
    EXPECT_TRUE(notes->message().value_or(QString()).startsWith(QStringLiteral("The note couldn't be saved in ") + folder +
                                                                QStringLiteral(": ")))
        << notes->message().value_or(QString()).toStdString();
}

TEST_F(NotesTest, ReloadListsOnlyRegularMdFilesOfAtMostOneMebibyteWithoutReadingTheRest) {
    ASSERT_TRUE(QDir().mkpath(folder));
    // The byte 0xFF can't occur in UTF-8, so it must come back as U+FFFD while the rest of the
    // note survives. The space after it also ends the hex escape, which would otherwise take in
    // the "bad" behind it.
    writeFile(folder + QStringLiteral("/kept.md"), "kept\n\xff bad byte");
    // The two sides of the limit: a file of exactly maximumBytes is listed, one with a single byte
    // more is not.
    writeFile(folder + QStringLiteral("/full.md"), QByteArray(NotesController::maximumBytes, 'a'));
    writeFile(folder + QStringLiteral("/over.md"), QByteArray(NotesController::maximumBytes + 1, 'a'));
    writeFile(folder + QStringLiteral("/notes.MD"), "upper case");
    writeFile(folder + QStringLiteral("/list.txt"), "text");
    writeFile(folder + QStringLiteral("/.scratch.md"), "hidden");
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("Old.md")));
    // The link points to a good note, so following it would list the same text twice.
    ASSERT_EQ(::symlink(QFile::encodeName(folder + QStringLiteral("/kept.md")).constData(),
                        QFile::encodeName(folder + QStringLiteral("/link.md")).constData()),
              0);
    // Reading a FIFO would wait for a writer forever; a 2 GiB sparse file would fill memory.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe.md")).constData(), 0600), 0);
    {
        const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/huge.md")).constData(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        // The cast comes before the shift because 2 << 30 doesn't fit a 32-bit int. Extending the
        // file this way writes no data, so it takes hardly any disk space.
        ASSERT_EQ(::ftruncate(fd, off_t(2) << 30), 0);
        ::close(fd);
    }
    reload(*notes);
    // Sorted by name, because the order given by ids() depends on the files' times, which this
    // test doesn't set.
    QStringList listed = ids();
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("full.md"), QStringLiteral("kept.md")}));
    EXPECT_EQ(notes->note(QStringLiteral("kept.md"))->text, QStringLiteral("kept\n\uFFFD bad byte"));
    EXPECT_FALSE(notes->message());
}

TEST_F(NotesTest, AMissingFolderListsNothingAndPrunesPinsOnlyInMemory) {
    // The pin is stored before the controller is made anew, since the test wants it picked up at
    // construction, ahead of any reading.
    defaults.setValue(QString::fromLatin1(NotesController::pinnedKey), QVariantList{QStringLiteral("gone.md")});
    notes = make();
    EXPECT_TRUE(notes->pinned().contains(QStringLiteral("gone.md")));
    reload(*notes);
    EXPECT_TRUE(notes->notes().isEmpty());
    EXPECT_TRUE(notes->pinned().isEmpty());
    // The stored list outlives the pruning, so a folder that is missing only for a while doesn't
    // cost the user the pins.
    EXPECT_EQ(defaults.array(QString::fromLatin1(NotesController::pinnedKey)).value_or(QVariantList{}),
              QVariantList{QStringLiteral("gone.md")});
    // A stored value of another kind reads as no pins.
    defaults.setValue(QString::fromLatin1(NotesController::pinnedKey), QVariantList{QStringLiteral("a.md"), 3});
    // One entry that isn't a string voids the whole list, "a.md" included.
    EXPECT_TRUE(make()->pinned().isEmpty());
}

TEST_F(NotesTest, PinnedFirstThenNewestAndSearchIgnoresCaseAndAccents) {
    const QString old = *notes->addNote(QStringLiteral("Café list\nmilk and EGGS"));
    // Ten minutes make the second note clearly newer, so the order doesn't hang on two equal
    // times.
    clock = clock.addSecs(600);
    const QString recent = *notes->addNote(QStringLiteral("only milk"));
    EXPECT_EQ(ids(), (QStringList{recent, old}));
    notes->togglePin(old);
    EXPECT_EQ(ids(), (QStringList{old, recent}));
    EXPECT_EQ(defaults.array(QString::fromLatin1(NotesController::pinnedKey)).value_or(QVariantList{}),
              QVariantList{old});
    // The query is split at blanks and each word is looked for by itself: "milk and EGGS" has both
    // but not side by side, while "only milk" lacks the second.
    EXPECT_EQ(notes->matching(QStringLiteral("Milk  eggs")).size(), 1);
    EXPECT_EQ(notes->matching(QStringLiteral("cafe")).first().id(), old);
    // A query of nothing but blanks holds no words, so it filters nothing out.
    EXPECT_EQ(notes->matching(QStringLiteral(" \n ")).size(), 2);
    EXPECT_TRUE(notes->matching(QStringLiteral("bread")).isEmpty());
}

TEST_F(NotesTest, EditsAreWrittenOnceTypingPausesAndAFlushWritesOnlyWhatIsLeft) {
    const QString id = *notes->addNote(QStringLiteral("a"));
    const QString path = folder + u'/' + id;
    const QDateTime created = notes->notes().first().modified;
    notes->update(id, QStringLiteral("a"));
    EXPECT_FALSE(notes->hasPendingSaves()) << "the same text schedules nothing";
    EXPECT_EQ(notes->notes().first().modified, created);

    clock = clock.addSecs(5);
    // The three updates come without a pause between them, and each must put off the write; only
    // the last text is to reach the disk.
    for (const char* text : {"ab", "abc", "abcd"})
        notes->update(id, QString::fromLatin1(text));
    EXPECT_EQ(notes->notes().first().modified, clock);
    // qWait() runs the event loop, so a write that was due by now would really happen; 300 ms is
    // still inside the pause.
    QTest::qWait(300);
    EXPECT_EQ(readFile(path), QByteArray("a")) << "nothing is written while typing goes on";
    ASSERT_TRUE(testing::waitUntil([&] { return readFile(path) == "abcd"; }, 3000)) << "the write after the pause";
    EXPECT_FALSE(notes->hasPendingSaves());

    // A flush after the write touches nothing; one within the pause writes at once.
    const ino_t written = inodeOf(path);
    notes->flushSaves();
    EXPECT_EQ(inodeOf(path), written);
    notes->update(id, QStringLiteral("abcde"));
    notes->flushSaves();
    EXPECT_EQ(readFile(path), QByteArray("abcde"));
    EXPECT_FALSE(notes->hasPendingSaves());
    // Hidden files are included, so that a leftover whose name starts with a dot would show up
    // too.
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{id}) << "no temporary file stays behind";
}

TEST_F(NotesTest, AFileChangedByAnotherProgramIsKeptAndTheEditsBecomeANewNote) {
    const QString id = *notes->addNote(QStringLiteral("Shopping\nmilk"));
    const QString path = folder + u'/' + id;
    // Another editor appends while the note is open; its change must survive our next write.
    ::usleep(20000);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("\nfrom vim");
    }
    QSignalSpy divided(notes.get(), &NotesController::noteDivided);
    // A minute on, the note made from the edits is named 0916 and can't be mistaken for the first
    // one, named 0915.
    clock = clock.addSecs(60);
    notes->update(id, QStringLiteral("Shopping\nmilk\neggs"));
    // The file no longer is what the controller last wrote, so the flush must leave it alone and
    // put the edits in a file of their own.
    notes->flushSaves();
    EXPECT_EQ(readFile(path), QByteArray("Shopping\nmilk\nfrom vim"));
    ASSERT_EQ(divided.count(), 1);
    // The signal's second argument is the id of the new note.
    const QString savedAs = divided.first().at(1).toString();
    EXPECT_EQ(savedAs, QStringLiteral("Note 2026-03-04 0916.md"));
    EXPECT_EQ(readFile(folder + u'/' + savedAs), QByteArray("Shopping\nmilk\neggs"));
    EXPECT_EQ(notes->note(id)->text, QStringLiteral("Shopping\nmilk\nfrom vim"));
    EXPECT_EQ(notes->message().value_or(QString()),
              QStringLiteral("“Shopping” was changed by another program, so your edits were saved as “") + savedAs + QStringLiteral("”."));

    // After that, the note follows the file as it now is: the next edit is written as usual.
    notes->update(id, QStringLiteral("Shopping\nmilk\nfrom vim\nbread"));
    notes->flushSaves();
    EXPECT_EQ(readFile(path), QByteArray("Shopping\nmilk\nfrom vim\nbread"));
    EXPECT_EQ(divided.count(), 1);
}

TEST_F(NotesTest, AReloadKeepsEditsThatAreNotWrittenYet) {
    const QString id = *notes->addNote(QStringLiteral("draft"));
    notes->update(id, QStringLiteral("draft, typed on"));
    // The disk still says "draft" while the edit waits, so the reading must not replace the note's
    // text. The flush after it must also still count the file as unchanged and write to it.
    reload(*notes);
    EXPECT_EQ(notes->note(id)->text, QStringLiteral("draft, typed on"));
    notes->flushSaves();
    EXPECT_EQ(readFile(folder + u'/' + id), QByteArray("draft, typed on"));
}

TEST_F(NotesTest, TrashCopyAndTheirFailuresSayWhatHappened) {
    const QString id = *notes->addNote(QStringLiteral("# Plan\nsteps"));
    EXPECT_TRUE(notes->copyText(id));
    EXPECT_EQ(pasteboard.contents(), platform::Pasteboard::plainTextItem(QStringLiteral("# Plan\nsteps")));

    trash.failWith(platform::PlatformError{QStringLiteral("No Trash.")});
    notes->moveToTrash(id);
    EXPECT_EQ(notes->message().value_or(QString()), QStringLiteral("“Plan” couldn't be moved to the Trash."));
    EXPECT_EQ(notes->notes().size(), 1);

    // Clears the failure, so that the next move succeeds.
    trash.failWith(std::nullopt);
    notes->togglePin(id);
    // The note goes to the Trash with a pin and an unsaved edit, and both must go with it: a save
    // left pending could write the file back into the folder.
    notes->update(id, QStringLiteral("# Plan\nsteps\nmore"));
    notes->moveToTrash(id);
    EXPECT_EQ(trash.trashed(), QStringList{folder + u'/' + id});
    EXPECT_TRUE(notes->notes().isEmpty());
    EXPECT_FALSE(notes->pinned().contains(id));
    EXPECT_FALSE(notes->hasPendingSaves());
    EXPECT_EQ(notes->message().value_or(QString()), QStringLiteral("“Plan” is in the Trash."));
    EXPECT_EQ(defaults.array(QString::fromLatin1(NotesController::pinnedKey)).value_or(QVariantList{}),
              QVariantList{id})
        << "the stored pins change at the next pin";
}

TEST_F(NotesTest, AKillInTheMiddleOfSavingLeavesTheOldTextOrTheNewWhole) {
    // Half a mebibyte stays under the size limit yet makes a write long enough to be hit by the
    // kill. With one letter per text, a cut or mixed file equals neither.
    const QByteArray a(512 * 1024, 'a');
    const QByteArray b(512 * 1024, 'b');
    const QString id = *notes->addNote(QString::fromLatin1(a));
    const QString path = folder + u'/' + id;
    // The kills come after about 60, 97 and 134 ms, so that they strike at different points of a
    // save.
    for (int round = 0; round < 3; ++round) {
        // The last round's child was another program to us: read what it left, as the page would.
        reload(*notes);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves as fast as it can until it is killed, wherever it is then.
            for (int i = 0;; ++i) {
                // The texts alternate because update() schedules nothing for a text that hasn't
                // changed. The child runs no event loop, so each write comes from the flush.
                notes->update(id, QString::fromLatin1(i % 2 ? a : b));
                notes->flushSaves();
            }
        }
        ::usleep(useconds_t(60000 + round * 37000));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is gone, so that nothing writes to the file while it is read.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const QByteArray text = readFile(path);
        EXPECT_TRUE(text == a || text == b) << "round " << round << ": " << text.size() << " bytes";
    }
    reload(*notes);
    EXPECT_EQ(ids(), QStringList{id}) << "a temporary file left by the kill is never a note, nor is a conflict seen";
}

} // namespace
} // namespace talvorn
