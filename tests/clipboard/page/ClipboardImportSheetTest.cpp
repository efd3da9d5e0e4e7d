/*
 * Drives the clipboard import sheet by its real buttons and fields, from choosing a source through
 * reading and previewing to importing and closing. The sheet gets its surroundings through an
 * Environment: temporary folders, an export decoder, a file chooser, a clock and a way to run
 * reads, so the tests can replace them one by one. Reads finish asynchronously, so a test clicks,
 * checks the state while reading, then runs the event loop until the read is over. Import goes to
 * a fake clipboard whose stored callback decides when the sheet closes. The last tests cover a
 * sheet destroyed during a read and the real modal file dialog.
 */
#include "TALVORN/clipboard/controller/ClipboardHistoryImporting.h"
#include "TALVORN/clipboard/page/ClipboardImportSheet.h"
#include "TALVORN/clipboard/importing/RaycastExportDecoding.h"
#include "tests/support/FileDialogAnswer.h"
#include "tests/support/ModalWatchdog.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace talvorn {
namespace {

using namespace talvorn::testing;

// Stands in for the clipboard behind the sheet. It records what it is asked to import and leaves
// the import unfinished until the test calls the stored completion, so the state in between can be
// checked.
class FakeClipboard final : public ClipboardHistoryImporting {
public:
    ClipboardPreferences preferences() const override { return current; }
    std::optional<QUuid> importHistory(ClipboardImportSource source, const QList<ClipboardImportItem>& items, qint64,
                                       qint64, std::function<void(qint64)> done) override
    {
        // A refusal returns before anything is recorded or stored, so a refused try leaves no
        // trace in the list of imports.
        if (busy)
            return std::nullopt;
        imported.append({source, items.size()});
        completion = std::move(done);
        return QUuid::createUuid();
    }
    ClipboardPreferences current;
    bool busy = false;
    // One pair per accepted import: the source and the number of items handed over. The items
    // themselves are not kept.
    QList<std::pair<ClipboardImportSource, qsizetype>> imported;
    // Set by an accepted import; calling it earlier would throw, as an empty std::function does.
    std::function<void(qint64)> completion;
};

// A decoder that does not look at the file's bytes: the passphrase "secret" opens the export and
// another one fails with the passphrase failure. The sealed, compressed and plain routes share
// this rule, so the outcome does not depend on which of them the reader picks.
class OneRecordExport final : public RaycastExportDecoding {
public:
    std::expected<QByteArray, RaycastExportFailure> decodeSealed(const QByteArray&, const QString& passphrase) const override
    {
        if (passphrase != QLatin1String("secret"))
            return std::unexpected(RaycastExportFailure::of(RaycastExportFailure::Kind::passphrase));
        return QByteArray("{}");
    }
    std::expected<QByteArray, RaycastExportFailure> decodeCompressed(const QByteArray& b, const QString& p) const override
    {
        return decodeSealed(b, p);
    }
    std::expected<QByteArray, RaycastExportFailure> decodePlain(const QByteArray& b, const QString& p) const override
    {
        return decodeSealed(b, p);
    }
    // Ignores the decoded JSON, which is why the empty object returned above is enough to give a
    // preview of one record.
    QList<RaycastExportRecord> clipboardRecords(const QJsonValue&) const override
    {
        return {{QStringLiteral("from raycast"), QStringLiteral("text"), std::nullopt}};
    }
};

// Opens only once the test lets it, so the sheet can be closed while a read runs.
class HeldExport final : public RaycastExportDecoding {
public:
    // Mutable because the decode methods are const but must still signal and wait.
    mutable QSemaphore started;
    mutable QSemaphore release;
    std::expected<QByteArray, RaycastExportFailure> decodeSealed(const QByteArray&, const QString&) const override
    {
        // Announces the read before blocking. In the other order the test would wait for a start
        // that could not come until it had let the read go.
        started.release();
        release.acquire();
        return QByteArray("{}");
    }
    std::expected<QByteArray, RaycastExportFailure> decodeCompressed(const QByteArray& b, const QString& p) const override
    {
        return decodeSealed(b, p);
    }
    std::expected<QByteArray, RaycastExportFailure> decodePlain(const QByteArray& b, const QString& p) const override
    {
        return decodeSealed(b, p);
    }
    QList<RaycastExportRecord> clipboardRecords(const QJsonValue&) const override { return {}; }
};

// Counts the keys that reach it, as the window holding a sheet takes Return for Done.
class KeyCountingHost final : public QWidget {
public:
    int returns = 0;

protected:
    // Does not pass the event to the base class, so counting has no further effect. A Return that
    // a child widget handles and accepts does not reach this method.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return)
            ++returns;
    }
};

class ClipboardImportSheetTest : public ::testing::Test {
protected:
    // Serves as the user's home folder for the sheet, so a source counts as found only if the test
    // has created its file there.
    QString home = temporaryFolder();
    FakeClipboard clipboard;
    int closed = 0;
    // What the fake chooser answers; no value stands for a cancelled panel.
    std::optional<QString> chosen;
    QStringList chooserTitles;
    std::unique_ptr<ClipboardImportSheet> sheet;
    // Where the sheet's reads run; empty for its own default, the thread pool.
    std::function<QFuture<ClipboardImportSheet::Read>(std::function<ClipboardImportSheet::Read()>)> runRead;

    // Builds and shows the sheet after the fixture's constructors have run. The environment copies
    // runRead here, so a derived fixture must set it in its constructor; setting it in the test
    // body would be too late.
    void SetUp() override
    {
        // The preview quotes this limit, as in "keeps the newest 50".
        clipboard.current.maximumItems = 50;
        ClipboardImportSheet::Environment environment{home,
                                                      temporaryFolder(),
                                                      std::make_shared<OneRecordExport>(),
                                                      [this](QWidget*, const QString& title) {
                                                          // Runs when a button is clicked, so a test can
                                                          // change the answer between clicks. The title is
                                                          // recorded even when the answer is a cancel.
                                                          chooserTitles.append(title);
                                                          return chosen;
                                                      },
                                                      [] { return 700'000'000.0; },
                                                      runRead};
        sheet = std::make_unique<ClipboardImportSheet>(clipboard, [this] { ++closed; }, environment);
        sheet->resize(560, 520);
        sheet->show();
    }
    QPushButton* button(const char* name) const { return sheet->findChild<QPushButton*>(QString::fromLatin1(name)); }
    // Dereferences the label without a check, so it is for labels that the sheet has at that
    // moment; assert the preview before asking for its headline.
    QString text(const char* name) const { return sheet->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    // Writes a small Alfred database. Without a path it goes to the place under the home folder
    // where the sheet looks by itself; with one it plays a copy kept elsewhere.
    void makeAlfred(QString path = {}) const
    {
        if (path.isEmpty())
            path = home + QStringLiteral("/Library/Application Support/Alfred/Databases/clipboard.alfdb");
        QDir().mkpath(QFileInfo(path).absolutePath());
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        // The first row's time equals the sheet's fixed clock of 700000000, so its age is zero.
        // The second is 100000000 seconds older, about 1157 days, and is the one the preview
        // counts as older than the limit.
        sqlite3_exec(db,
                     "CREATE TABLE clipboard (item TEXT, ts REAL, app TEXT, apppath TEXT, dataType INTEGER);"
                     "INSERT INTO clipboard VALUES ('one', 700000000, 'Editor', '', 0);"
                     "INSERT INTO clipboard VALUES ('two', 600000000, 'Editor', '', 0);",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // Keeps the event loop running while it waits, which lets the sheet receive the result of its
    // read; a plain sleep would not.
    void waitForRead() const
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !sheet->isReading(); }, 10'000));
    }
};

// The home folder starts empty, so none of the three sources is found and each button offers the
// chooser instead. The test then walks through the chooser's outcomes: cancelled, a good database
// and a file that is not a regular one.
TEST_F(ClipboardImportSheetTest, SourcesNotFoundHereAreReadFromACopyTheUserChooses)
{
    for (const char* name : {"read-maccy", "read-alfred", "read-clipy"}) {
        EXPECT_TRUE(button(name)->isEnabled()) << name;
        EXPECT_EQ(button(name)->text(), QStringLiteral("Choose File…"));
    }
    // Each missing source must show both the sentence and the dashed symbol, so each count is 3,
    // one for each button checked above.
    const QList<QLabel*> labels = sheet->findChildren<QLabel*>();
    EXPECT_EQ(std::count_if(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->text().startsWith(QStringLiteral("Not found on this computer.")); }),
              3);
    EXPECT_EQ(std::count_if(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->property("symbol") == QStringLiteral("questionmark.app.dashed"); }),
              3);
    EXPECT_TRUE(button("choose-export")->isEnabled());
    EXPECT_FALSE(button("import")->isEnabled());

    chosen.reset();
    QTest::mouseClick(button("read-alfred"), Qt::LeftButton);
    EXPECT_EQ(chooserTitles.value(0), QStringLiteral("Choose a copy of Alfred's clipboard.alfdb"));
    EXPECT_FALSE(sheet->isReading()) << "a cancelled panel reads nothing";

    // Lies outside the path the sheet searches, so it can be reached only through the chooser.
    const QString copied = home + QStringLiteral("/from-the-old-laptop/clipboard.alfdb");
    makeAlfred(copied);
    chosen = copied;
    QTest::mouseClick(button("read-alfred"), Qt::LeftButton);
    waitForRead();
    ASSERT_TRUE(sheet->preview()) << sheet->problem().value_or(QString()).toStdString();
    EXPECT_EQ(text("headline"), QStringLiteral("Alfred has 2 copies TALVORN can keep"));

    // A chosen "database" that is a FIFO is refused at once instead of waiting for a writer forever.
    const QString pipe = home + QStringLiteral("/sqlite.db");
    // Opening a FIFO for reading blocks until something opens it for writing, and nothing does so
    // here. A reader that opened it blindly would run into the ten-second limit of waitForRead.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    chosen = pipe;
    QTest::mouseClick(button("read-clipy"), Qt::LeftButton);
    waitForRead();
    // The earlier Alfred preview must be gone too: a failed read may not leave old results ready
    // to import.
    EXPECT_FALSE(sheet->preview());
    EXPECT_TRUE(sheet->problem().has_value());
}

TEST_F(ClipboardImportSheetTest, ReadingAFoundSourceShowsItsPreviewThenImportsAndCloses)
{
    makeAlfred();
    // The sheet was built in SetUp, before this database existed, so it has to look again to find
    // it.
    sheet->refresh();
    ASSERT_TRUE(button("read-alfred")->isEnabled());
    QTest::mouseClick(button("read-alfred"), Qt::LeftButton);
    // Checked before waitForRead, while the read is still shown as running. The button that was
    // clicked says so, and the others keep their text but are disabled.
    EXPECT_EQ(button("read-alfred")->text(), QStringLiteral("Reading…"));
    EXPECT_EQ(button("read-maccy")->text(), QStringLiteral("Choose File…"));
    EXPECT_FALSE(button("read-maccy")->isEnabled()) << "one read at a time";
    EXPECT_FALSE(button("choose-export")->isEnabled());
    waitForRead();
    ASSERT_TRUE(sheet->preview());
    EXPECT_EQ(text("headline"), QStringLiteral("Alfred has 2 copies TALVORN can keep"));
    // Both rows count as text, including the old one: the age limit adds a warning and does not
    // lower the count in the headline.
    EXPECT_EQ(text("detail"), QStringLiteral("2 text or links · 0 images. 1 is older than “Forget items after” and "
                                             "won't be kept. Your history keeps the newest 50; copies already here "
                                             "are skipped, and excluded apps stay out."));
    writeShot(*sheet, QStringLiteral("clipboard-import-sheet-preview"));

    // First try: the clipboard refuses by returning no id, and the sheet must show the problem
    // without losing the preview.
    clipboard.busy = true;
    QTest::mouseClick(button("import"), Qt::LeftButton);
    EXPECT_EQ(sheet->problem(), QStringLiteral("The clipboard is busy or off. Try again in a moment."));
    EXPECT_TRUE(button("import")->isEnabled()) << "the preview stays for another try";

    clipboard.busy = false;
    QTest::mouseClick(button("import"), Qt::LeftButton);
    EXPECT_EQ(button("import")->text(), QStringLiteral("Importing…"));
    EXPECT_FALSE(button("import")->isEnabled());
    // Still one import after two clicks, because the refused one was not recorded.
    ASSERT_EQ(clipboard.imported.size(), 1);
    // Both rows are handed over, the one past the age limit included; the sheet warns about it but
    // does not drop it.
    EXPECT_EQ(clipboard.imported.first().second, 2);
    EXPECT_EQ(closed, 0);
    // An accepted import does not close the sheet by itself. It closes once the clipboard reports
    // that it is done, and then exactly once.
    clipboard.completion(2);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(sheet->isImporting());
}

// Every read has ended before the sheet hears of it, as on a busy machine where the pool finishes the
// work before the sheet attaches its continuation.
class ClipboardImportSheetEndedReadTest : public ClipboardImportSheetTest {
protected:
    ClipboardImportSheetEndedReadTest()
    {
        // Runs the read inside the click and returns a future that is already finished, so the
        // sheet never sees a pending one.
        runRead = [](std::function<ClipboardImportSheet::Read()> read) { return QtFuture::makeReadyFuture(read()); };
    }
};

// Guards against a sheet that takes a finished result straight away and then marks itself as
// reading, which would leave it stuck, or that never shows the reading state at all. The three
// ways to start a read go through the same checks.
TEST_F(ClipboardImportSheetEndedReadTest, aReadThatEndedAtOnceStillShowsReadingUntilItsAnswerIsTaken)
{
    makeAlfred();
    const QString copied = home + QStringLiteral("/old-laptop/sqlite.db");
    QDir().mkpath(QFileInfo(copied).absolutePath());
    // Left empty, so it exists and can be chosen but holds no Clipy data; its read is expected to
    // end in a problem.
    QFile(copied).open(QIODevice::WriteOnly);
    const QString exported = home + QStringLiteral("/settings.rayconfig");
    QFile exportFile(exported);
    ASSERT_TRUE(exportFile.open(QIODevice::WriteOnly));
    exportFile.write("RAYC...");
    exportFile.close();
    chosen = exported;
    // The export is chosen before the loop so that the passphrase field is ready for the last
    // case.
    QTest::mouseClick(button("choose-export"), Qt::LeftButton);
    auto* passphrase = sheet->findChild<QLineEdit*>(QStringLiteral("passphrase"));

    // A source found here, a copy the user chooses, and a Raycast export.
    const struct {
        const char* button;
        std::optional<QString> chosen;
        QString passphrase;
        // Whether the read should end in a preview. Otherwise it must end in a problem, and the
        // checks below allow exactly one of the two.
        bool previews;
    } reads[] = {{"read-alfred", std::nullopt, {}, true},
                 {"read-clipy", copied, {}, false},
                 {"read-raycast", std::nullopt, QStringLiteral("secret"), true}};
    for (const auto& read : reads) {
        SCOPED_TRACE(read.button);
        // With no answer the chooser would cancel and nothing would be read, so the Alfred case
        // also shows that a found source is read without asking.
        chosen = read.chosen;
        // Types nothing in the first two cases, whose passphrase is empty.
        QTest::keyClicks(passphrase, read.passphrase);
        QTest::mouseClick(button(read.button), Qt::LeftButton);
        EXPECT_TRUE(sheet->isReading());
        EXPECT_EQ(button(read.button)->text(), QStringLiteral("Reading…"));
        EXPECT_FALSE(button("read-maccy")->isEnabled()) << "one read at a time";
        EXPECT_FALSE(button("choose-export")->isEnabled());
        // Also shows that the preview of the case before is cleared as soon as a new read starts.
        EXPECT_FALSE(sheet->preview());

        waitForRead();
        EXPECT_NE(button(read.button)->text(), QStringLiteral("Reading…"));
        EXPECT_TRUE(button("read-maccy")->isEnabled());
        EXPECT_EQ(sheet->preview().has_value(), read.previews);
        EXPECT_EQ(sheet->problem().has_value(), !read.previews);
        EXPECT_TRUE(passphrase->text().isEmpty());
    }
}

// Follows one export through a cancelled panel, an empty passphrase, a wrong one and the right
// one. The field must be empty after both a failed and a successful read, while the chosen file
// stays, so the user can try again without picking it anew.
TEST_F(ClipboardImportSheetTest, ARaycastExportIsReadWithItsPassphraseWhichIsNeverKept)
{
    chosen.reset();
    QTest::mouseClick(button("choose-export"), Qt::LeftButton);
    EXPECT_FALSE(sheet->raycastFile()) << "a cancelled panel changes nothing";

    const QString file = home + QStringLiteral("/settings.rayconfig");
    QFile exported(file);
    ASSERT_TRUE(exported.open(QIODevice::WriteOnly));
    exported.write("RAYC...");
    exported.close();
    chosen = file;
    QTest::mouseClick(button("choose-export"), Qt::LeftButton);
    EXPECT_EQ(sheet->raycastFile(), file);
    auto* passphrase = sheet->findChild<QLineEdit*>(QStringLiteral("passphrase"));
    ASSERT_TRUE(passphrase->isVisible());
    EXPECT_FALSE(button("read-raycast")->isEnabled());
    QTest::keyClick(passphrase, Qt::Key_Return);
    EXPECT_FALSE(sheet->isReading()) << "Return in an empty field does nothing";

    // Reaches OneRecordExport, which refuses anything but "secret"; the sheet must show that
    // failure's own message.
    QTest::keyClicks(passphrase, QStringLiteral("wrong"));
    QTest::keyClick(passphrase, Qt::Key_Return);
    waitForRead();
    EXPECT_EQ(sheet->problem(), RaycastExportFailure::of(RaycastExportFailure::Kind::passphrase).message);
    EXPECT_TRUE(passphrase->text().isEmpty());
    EXPECT_EQ(sheet->raycastFile(), file) << "the chosen export stays";

    // Typed into a field that the failed read emptied. Had "wrong" stayed there, the passphrase
    // would be "wrongsecret" and this read would fail as well.
    QTest::keyClicks(passphrase, QStringLiteral("secret"));
    QTest::mouseClick(button("read-raycast"), Qt::LeftButton);
    waitForRead();
    ASSERT_TRUE(sheet->preview());
    EXPECT_EQ(text("headline"), QStringLiteral("Raycast has 1 copy TALVORN can keep"));
    EXPECT_TRUE(passphrase->text().isEmpty());
    writeShot(*sheet, QStringLiteral("clipboard-import-sheet-raycast"));
}

// Destroys the sheet while its read is blocked on another thread, then lets the read finish. The
// result arrives for a sheet that no longer exists, and the test passes if nothing touches it.
TEST(ClipboardImportSheetReadTest, ASheetClosedWhileItsExportIsReadIsLeftAloneAndReturnStaysInIt)
{
    FakeClipboard clipboard;
    auto reader = std::make_shared<HeldExport>();
    // A failed assertion below must not leave the read blocked on the pool for good.
    const auto letGo = qScopeGuard([reader] { reader->release.release(); });
    const QString file = temporaryFolder() + QStringLiteral("/held.rayconfig");
    QFile exported(file);
    ASSERT_TRUE(exported.open(QIODevice::WriteOnly));
    exported.write("RAYC held");
    exported.close();
    KeyCountingHost host;
    // Owned by the host as its child, but deleted by hand below; deleting a child widget also
    // removes it from its parent, so the host does not delete it again.
    auto* sheet = new ClipboardImportSheet(clipboard, {}, {temporaryFolder(), temporaryFolder(), reader,
                                                           [file](QWidget*, const QString&) { return std::optional(file); },
                                                           [] { return 700'000'000.0; }, {}},
                                           &host);
    host.show();
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("choose-export")), Qt::LeftButton);
    auto* passphrase = sheet->findChild<QLineEdit*>(QStringLiteral("passphrase"));
    QTest::keyClicks(passphrase, QStringLiteral("pass"));
    QTest::keyClick(passphrase, Qt::Key_Return);
    EXPECT_TRUE(sheet->isReading());
    EXPECT_EQ(host.returns, 0) << "Return in the passphrase field reads; the window never sees it as Done";

    // Waits until the decoder is really running. Deleting the sheet sooner might end the test
    // before the read had begun, and the case would not be covered.
    ASSERT_TRUE(reader->started.tryAcquire(1, 10'000));
    // The order matters from here: delete while the read is blocked, release it, wait for the pool
    // to finish, then process events so that a result queued for the sheet would be delivered now,
    // inside the test.
    delete sheet;
    reader->release.release();
    waitForPooledWork();
    QCoreApplication::processEvents();
}

// The sheet's own open panel, the real modal one: answered once it has taken the keyboard focus
// (as on a loaded machine, where the first look at it comes late), it still chooses the export; and
// one that nobody answers fails the test within seconds, naming it, instead of waiting for ever.
TEST(ClipboardImportPanelTest, theRealOpenPanelIsAnsweredLateOrFailsTheTestNamingItself) {
    FakeClipboard clipboard;
    const QString folder = temporaryFolder();
    const QString file = folder + QStringLiteral("/settings.rayconfig");
    QFile export_(file);
    ASSERT_TRUE(export_.open(QIODevice::WriteOnly));
    export_.write("sealed");
    export_.close();
    // The chooser, the clock and the read runner are left empty, so the sheet falls back to its
    // own; for the chooser that is the real dialog.
    ClipboardImportSheet sheet(clipboard, {}, {folder, folder, std::make_shared<OneRecordExport>(), {}, {}, {}});
    sheet.show();

    {
        // The first answer only after the panel's file-name box holds the focus: an answer given then
        // through selectFile alone leaves the box empty and the panel open.
        std::optional<FileDialogAnswer> answer;
        QTimer late;
        late.setInterval(10);
        // The click further down does not return while the modal dialog is open, so the answer has
        // to come from a timer that fires inside the dialog's own event loop. It checks every 10
        // ms and creates one answer at most.
        QObject::connect(&late, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!answer && dialog && QApplication::focusWidget() == dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                answer.emplace(file);
        });
        late.start();
        QTest::mouseClick(sheet.findChild<QPushButton*>(QStringLiteral("choose-export")), Qt::LeftButton);
        // Checks first that an answer was made at all, since reading an empty optional is
        // undefined.
        ASSERT_TRUE(answer && answer->answered());
        EXPECT_EQ(sheet.raycastFile(), file);
    }

    // From here on nobody answers. The watchdog has to end the dialog after its 400 ms limit, or
    // the click below would never return.
    ModalWatchdog watchdog(std::chrono::milliseconds(400));
    QStringList reported;
    // Collects the report in place of the watchdog's usual reaction, so the expected timeout can
    // be checked here without failing this test.
    watchdog.setReporter([&reported](const QString& sentence) { reported.append(sentence); });
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(sheet.findChild<QPushButton*>(QStringLiteral("choose-export")), Qt::LeftButton);
    // Far above the 400 ms limit to leave room for a slow machine, yet low enough to show that the
    // wait is bounded.
    EXPECT_LT(clock.elapsed(), 5000);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported.first().startsWith(QStringLiteral("QFileDialog “Choose a Raycast export (.rayconfig)”")))
        << reported.first().toStdString();
    // The dialog must be gone as well as reported; left open, it would block input to the sheet
    // and to later tests.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(sheet.raycastFile(), file) << "a closed panel chooses nothing";
    // Every program's own watchdog gives up well within ten seconds.
    EXPECT_LE(ModalWatchdog::defaultLimit + ModalWatchdog::checkInterval, std::chrono::seconds(10));
}

} // namespace
} // namespace talvorn
