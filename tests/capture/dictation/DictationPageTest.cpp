/*
 * Drives the dictation page through its widgets and checks what the user would see; controller and
 * page are real, while clock, keys, pasteboard, sound, speech and preferences are faked. The first
 * tests call the page's static text functions and the statistics directly. The others share a
 * fixture: a test fills the fakes and the choosers' answers, calls make(), which builds the
 * controller and then the page on top of it, and finds widgets by object name. After a click or a
 * change in the controller, the test looks the widgets up again to see the redrawn result.
 */
#include "TALVORN/capture/dictation/DictationController.h"
#include "TALVORN/capture/dictation/DictationPageV2.h"
#include "TALVORN/capture/dictation/DictationPlayback.h"
#include "TALVORN/capture/dictation/DictationRecorder.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3Row.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeKeySender.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/FakeSpeechRecognizer.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Statistics = DictationStatistics;

// What the user's choice from a picker's menu does.
void pick(KitPicker* picker, int index) {
    // A failed ASSERT leaves only this helper, not the calling test. The index is set before the
    // signal goes out, so a handler that reads the picker already sees the new choice.
    ASSERT_TRUE(picker);
    picker->setCurrentIndex(index);
    emit picker->activated(index);
}

// One row of the totals table. `totals` holds words, streak in days and seconds spoken, in that
// order; `shown` holds the four texts in page order: words, speed, streak, dictations.
struct StatisticsCase {
    const char* name;
    Statistics totals;
    qsizetype dictations;
    QStringList shown;
    friend void PrintTo(const StatisticsCase& c, std::ostream* os) { *os << c.name; }
};

TEST(DictationPageTotals, ReadAsThePageShowsThem) {
    // A fixed locale keeps the expected "1,234" independent of the machine's own settings.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Speed is words per minute: 2 words in 120 seconds give 1, and 1234 words in 600 seconds give
    // 123.4, shown as 123. A dash replaces it when there are no words or at most one second of
    // speech. Only the word count gets a thousands separator, so 1200 and 1500 stay plain.
    const std::vector<StatisticsCase> cases{
        {"an empty history", {0, 0, 0}, 0, {"0", "\u2014", "0", "0"}},
        {"one second or less has no speed", {40, 1, 1.0}, 2, {"40", "\u2014", "1", "2"}},
        {"two words over two minutes", {2, 1, 120}, 1, {"2", "1 wpm", "1", "1"}},
        {"no words over a minute", {0, 0, 60}, 1, {"0", "\u2014", "0", "1"}},
        {"grouping for words only", {1234, 1200, 600}, 1500, {"1,234", "123 wpm", "1200", "1500"}},
    };
    for (const StatisticsCase& c : cases)
        EXPECT_EQ(DictationPageV2::statisticTexts(c.totals, c.dictations, english), c.shown) << c.name;
}

TEST(DictationPageTotals, TheStreakEndsTodayOrYesterday) {
    // The same `now` dates the records and is passed to the statistics, so the day distances are
    // exact.
    const QDateTime now = QDateTime::currentDateTime();
    const auto at = [&](int daysAgo, const QString& text) {
        return DictationRecord{QUuid::createUuid(), now.addDays(-daysAgo), text, {}, 3, {}};
    };
    // Five words come from 2 + 1 + 1 + 1, and 12 seconds from four records of 3. Days 0, 1 and 2
    // follow each other and day 3 is missing, so the streak is 3 and the record of day 4 doesn't
    // count towards it.
    EXPECT_EQ(dictationStatistics({at(0, "one two"), at(1, "three"), at(2, "four"), at(4, "five")}, now),
              (Statistics{5, 3, 12}));
    EXPECT_EQ(dictationStatistics({at(1, "a"), at(2, "b")}, now).streak, 2) << "a streak may end yesterday";
    // With the newest record two days old, neither today nor yesterday has one, and the streak is
    // broken.
    EXPECT_EQ(dictationStatistics({at(2, "a")}, now).streak, 0);
}

TEST(DictationPageTotals, TheFileProgressLineCountsMinutesAndHours) {
    const QDateTime start = QDateTime::currentDateTimeUtc();
    // Part seconds are cut, not rounded: 75.9 seconds read 1:15. Hours appear only when needed, as
    // in 3725 seconds, 1:02:05. A missing length and a length of 0 both leave out the second half
    // of the line.
    EXPECT_EQ(DictationPageV2::fileProgressText(start, start.addMSecs(75900), std::nullopt), QStringLiteral("1:15 so far"));
    EXPECT_EQ(DictationPageV2::fileProgressText(start, start.addSecs(3725), 0.0), QStringLiteral("1:02:05 so far"));
    // A clock that went back five seconds shows 0:00 instead of a negative time.
    EXPECT_EQ(DictationPageV2::fileProgressText(start, start.addSecs(-5), 180.0),
              QStringLiteral("0:00 so far \u00B7 the file is 3:00 long"));
}

// Holds the fakes, the answers the page gets from its choosers, and the controller and page under
// test. SetUp() doesn't call make(), so each test can first seed `defaults` or set `saveNote`,
// which make() passes on.
class DictationPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testing::temporaryFolder();
        // The fake clock starts at the real time because some records are dated from it and others
        // from QDateTime directly; both must lie on one time line for "5 minutes ago" to hold.
        clock.setWall(QDateTime::currentDateTimeUtc());
        speech->setTranscript(QStringLiteral("hello world"), 1600);
    }

    // The controller comes first, as the page takes a reference to it. Both also use the fixture's
    // `defaults` and `pasteboard`, so a test can prepare or inspect the very objects they work
    // with.
    void make() {
        controller = std::make_unique<DictationController>(DictationController::Dependencies{
            .defaults = defaults,
            .clock = clock,
            .keys = &keys,
            .pasteboard = &pasteboard,
            .audio = audio,
            .speech = speech,
            .frontmost = {},
            .activate = {},
            .recordingsFolder = folder,
        });
        // The choosers are lambdas that read `chosen`, `savePath` and `application` at the moment
        // of the call. A test can therefore change the answer between two clicks without building
        // the page again.
        page = std::make_unique<DictationPageV2>(
            V3PageDestination{QStringLiteral("dictation"), QStringLiteral("Dictation"), QStringLiteral("mic"), std::nullopt},
            DictationPageV2::Dependencies{*controller, defaults, &pasteboard, [this](QWidget*) { return chosen; },
                                          [this](QWidget*, const QString& suggested) {
                                              suggestedName = suggested;
                                              return savePath;
                                          },
                                          [this](QWidget*) { return application; }, nullptr, saveNote});
        page->resize(900, 900);
        page->show();
    }

    // A short recording in `dir` that the fake recognizer hears as "Hello world".
    static QString recordedSound(const QString& dir) {
        // 4800 samples at 16000 a second make 0.3 seconds of sound. The recorder is closed before
        // the path is handed out, so the reader gets a finished file.
        auto recorder = DictationRecorder::make(dir, {16000, 1});
        const std::vector<qint16> sound(4800, 700);
        recorder->write(sound.data(), qsizetype(sound.size()));
        recorder->close();
        return QDir(dir).filePath(recorder->name());
    }

    // Finds a widget by type and object name below `in`, or below the page when `in` is null. The
    // result is null if nothing matches, which tests also use to show that a widget is gone. Don't
    // keep the pointer over a change, since a redraw may replace the widget.
    template <class W>
    W* named(const QString& name, QWidget* in = nullptr) {
        return (in ? in : page.get())->findChild<W*>(name);
    }
    QString textOf(const QString& name) {
        auto* shown = named<KitText>(name);
        // The marker tells a text that isn't there from one that is empty; waits for a problem
        // message compare against it.
        return shown ? shown->text() : QStringLiteral("<none>");
    }
    // Opens a sheet the way the page's section list does. An id that matches no section chooses
    // nothing, and the sheet frame already in place, if there is one, is returned.
    QWidget* openSheet(const QString& id) {
        for (const V3SectionItem& item : DictationPageV2::sections())
            if (item.id == id)
                page->page().choose(item);
        return page->page().sheetFrame();
    }
    V3Row* rowOf(const QWidget* sheet, const DictationRecord& record) {
        return sheet->findChild<V3Row*>(QStringLiteral("dictationRecord-") + record.id.toString(QUuid::WithoutBraces));
    }
    // Counts by the same name prefix that rowOf() builds on, so other rows in the sheet don't
    // count.
    static qsizetype recordRows(const QWidget* sheet) {
        return sheet->findChildren<V3Row*>(QRegularExpression(QStringLiteral("^dictationRecord-"))).size();
    }
    // Looks for a button by its symbol among the widgets at the end of the row, and gives null for
    // a null row, a row without such widgets or an unmatched symbol. Tests set hovering before
    // they ask for Play or the trash; a playing row has its Stop without it.
    static V3IconButton* button(V3Row* row, const QString& symbol) {
        if (!row || !row->trailingWidget())
            return nullptr;
        for (auto* b : row->trailingWidget()->findChildren<V3IconButton*>())
            if (b->symbol() == symbol)
                return b;
        return nullptr;
    }
    // Makes a record with a real sound file in `folder`, the controller's recordings folder. The
    // record stores the bare file name, not a path. Its length says 2 seconds while the 8000
    // samples last half a second, so how soon playback ends depends on the file.
    DictationRecord kept(const QString& text, int minutesAgo) {
        auto recorder = DictationRecorder::make(folder, {16000, 1});
        const std::vector<qint16> sound(8000, 500);
        recorder->write(sound.data(), qsizetype(sound.size()));
        recorder->close();
        return {QUuid::createUuid(), clock.wallNow().addSecs(-60 * minutesAgo), text,
                QStringLiteral("Editor"), 2, recorder->name()};
    }

    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    platform::FakeKeySender keys;
    platform::FakePasteboard pasteboard;
    std::shared_ptr<platform::FakeAudioSystem> audio = std::make_shared<platform::FakeAudioSystem>();
    std::shared_ptr<platform::FakeSpeechRecognizer> speech = std::make_shared<platform::FakeSpeechRecognizer>();
    QString folder;
    QString chosen;
    QString savePath;
    std::function<bool(const QString&)> saveNote;
    QString suggestedName;
    QString application;
    std::unique_ptr<DictationController> controller;
    std::unique_ptr<DictationPageV2> page;
};

TEST_F(DictationPageTest, OffShowsTurnOnAndOnShowsTheKeyAndTheTotals) {
    make();
    auto* turnOn = named<V2Button>(QStringLiteral("dictationTurnOn"));
    ASSERT_TRUE(turnOn);
    testing::writeShot(*page, QStringLiteral("dictation-page-off"));
    turnOn->click();
    EXPECT_TRUE(controller->preferences().enabled);
    EXPECT_FALSE(named<V2Button>(QStringLiteral("dictationTurnOn")));
    EXPECT_EQ(textOf(QStringLiteral("dictationKeyTitle")), QStringLiteral("Hold Right Super and speak"));
    EXPECT_EQ(textOf(QStringLiteral("dictationKeySubtitle")), QStringLiteral("Or tap it twice to talk hands-free."));
    // Nothing has been dictated yet, so the speed is a dash.
    EXPECT_EQ(textOf(QStringLiteral("dictationFact1")), QStringLiteral("\u2014"));
    testing::writeShot(*page, QStringLiteral("dictation-page-on"));

    pick(named<KitPicker>(QStringLiteral("dictationKeyPicker")), 3);
    EXPECT_EQ(controller->preferences().key, DictationKey::function);
    EXPECT_EQ(textOf(QStringLiteral("dictationKeyTitle")), QStringLiteral("Hold Fn and speak"));

    // Key posting is turned off in the fake, and requestPermissions() makes the controller look
    // again. The subtitle then speaks of XTest instead of giving the hands-free hint.
    keys.setCanPostKeys(false);
    controller->requestPermissions();
    EXPECT_TRUE(textOf(QStringLiteral("dictationKeySubtitle")).contains(QStringLiteral("XTest")));
}

TEST_F(DictationPageTest, OptionsChangeThroughTheControllerAndRecordingsNeedTheHistory) {
    make();
    controller->setEnabled(true);
    QWidget* sheet = openSheet(QStringLiteral("options"));
    ASSERT_TRUE(sheet);
    auto* retention = named<KitPicker>(QStringLiteral("dictationRetention"), sheet);
    ASSERT_TRUE(retention);
    EXPECT_TRUE(retention->isEnabled());
    pick(retention, 2);
    EXPECT_EQ(controller->preferences().keepsRecordings, DictationRecordingRetention::week);
    testing::writeShot(*sheet->window(), QStringLiteral("dictation-page-options"));
    // The history is turned off from outside while the sheet is open. The picker is looked up
    // again in the same sheet and has to be disabled, because recordings are kept only along with
    // history records.
    controller->updatePreferences([](DictationPreferences& p) { p.keepsHistory = false; });
    retention = named<KitPicker>(QStringLiteral("dictationRetention"), sheet);
    ASSERT_TRUE(retention);
    EXPECT_FALSE(retention->isEnabled());
}

TEST_F(DictationPageTest, HistoryRowsPlayStopAndAreTrimmedToThirty) {
    QList<DictationRecord> history{kept(QStringLiteral("First kept words"), 5), kept(QStringLiteral("Second one"), 90)};
    // Two records with sound and 31 without make 33, more than the sheet may show, so the trimming
    // is really exercised. History and settings go into `defaults` before make(), so that the
    // controller starts with them.
    for (int i = 0; i < 31; ++i)
        history.append({QUuid::createUuid(), QDateTime::currentDateTimeUtc().addDays(-2), QStringLiteral("Plain %1").arg(i),
                        std::nullopt, 1, std::nullopt});
    defaults.setValue(DictationController::historyKey, DictationRecord::historyToJson(history));
    DictationPreferences keeping;
    keeping.keepsRecordings = DictationRecordingRetention::forever_;
    defaults.setValue(DictationController::settingsKey, keeping.toJson());
    make();
    QWidget* sheet = openSheet(QStringLiteral("history"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(recordRows(sheet), DictationPageV2::historyRows);

    V3Row* first = rowOf(sheet, history[0]);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->subtitleText()->text().endsWith(QStringLiteral(" \u00B7 3 words \u00B7 recording")))
        << first->subtitleText()->text().toStdString();
    EXPECT_TRUE(first->subtitleText()->text().startsWith(QStringLiteral("Editor \u00B7 5 minutes ago")));
    V3Row* plain = rowOf(sheet, history[2]);
    ASSERT_TRUE(plain);
    plain->setHovering(true);
    EXPECT_FALSE(button(plain, QStringLiteral("play.fill"))) << "no recording, no Play";
    EXPECT_TRUE(button(plain, QStringLiteral("trash")));

    first->setHovering(true);
    testing::writeShot(*sheet->window(), QStringLiteral("dictation-history-list"));
    ASSERT_TRUE(button(first, QStringLiteral("play.fill")));
    button(first, QStringLiteral("play.fill"))->click();
    EXPECT_EQ(page->playback().playing(), history[0].id);
    // Playing changes the buttons, so the row is fetched again. The new lookup sets no hovering,
    // which is what shows that Stop stays by itself.
    first = rowOf(sheet, history[0]);
    ASSERT_TRUE(first);
    EXPECT_TRUE(button(first, QStringLiteral("stop.fill"))) << "the playing row keeps Stop without the pointer";
    V3Row* second = rowOf(sheet, history[1]);
    second->setHovering(true);
    button(second, QStringLiteral("play.fill"))->click();
    EXPECT_EQ(page->playback().playing(), history[1].id) << "playing another stops the first";
    EXPECT_FALSE(button(rowOf(sheet, history[0]), QStringLiteral("stop.fill")));
    second = rowOf(sheet, history[1]);
    button(second, QStringLiteral("stop.fill"))->click();
    EXPECT_FALSE(page->playback().playing());
    // Half a second of sound: Play comes back by itself soon after.
    first = rowOf(sheet, history[0]);
    first->setHovering(true);
    button(first, QStringLiteral("play.fill"))->click();
    EXPECT_TRUE(testing::waitUntil([&] { return !page->playback().playing(); }, 3000)) << "the sound never ended";

    // A kept file removed by hand: the next redraw shows no recording.
    ASSERT_TRUE(QFile::remove(QDir(folder).filePath(*history[1].audio)));
    // Deleting an unrelated plain record is only the means to get a redraw; the row under test
    // belongs to history[1], whose file has just been removed.
    controller->deleteRecord(history[5].id);
    EXPECT_FALSE(rowOf(sheet, history[1])->subtitleText()->text().contains(QStringLiteral("recording")));

    named<QAbstractButton>(QStringLiteral("dictationClearHistory"), sheet)->click();
    EXPECT_TRUE(controller->history().isEmpty());
    EXPECT_EQ(recordRows(sheet), 0);
    // The file of history[1] is gone already, so this check rests on the file of history[0], which
    // was still there before the clearing.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << "clearing deletes the recordings";
    testing::writeShot(*sheet->window(), QStringLiteral("dictation-history-empty"));
}

TEST_F(DictationPageTest, AFileShowsItsProgressTextAndFailureAndAFailedSaveKeepsTheText) {
    const QString dir = testing::temporaryFolder();
    // The sound lies in a folder of its own, apart from the controller's recordings.
    chosen = recordedSound(dir);
    make();
    named<QAbstractButton>(QStringLiteral("dictationChooseFile"))->click();
    // Checked without a wait: the progress bar has to be there as soon as click() returns. The
    // text below is compared only at its start, since the file's length may follow.
    ASSERT_TRUE(named<QProgressBar>(QStringLiteral("dictationFileProgress"))) << "the job shows as working at once";
    EXPECT_TRUE(textOf(QStringLiteral("dictationFileProgressText")).startsWith(QStringLiteral("0:00 so far")));
    testing::writeShot(*page, QStringLiteral("dictation-file-progress"));
    EXPECT_FALSE(page->dropFiles({QUrl::fromLocalFile(chosen)})) << "no drop while a file is heard";
    ASSERT_TRUE(testing::waitUntil([&] { return named<QPlainTextEdit>(QStringLiteral("dictationTranscript")) != nullptr; }))
        << "the transcript never showed";
    EXPECT_EQ(named<QPlainTextEdit>(QStringLiteral("dictationTranscript"))->toPlainText(), QStringLiteral("Hello world"));
    testing::writeShot(*page, QStringLiteral("dictation-file-done"));

    // The parent folder doesn't exist, so the file can't be opened for writing and the save fails.
    savePath = QDir(dir).filePath(QStringLiteral("no such folder/transcript.txt"));
    named<QAbstractButton>(QStringLiteral("dictationSaveTranscript"))->click();
    // The suggestion is the sound file's name with its last extension replaced by .txt.
    EXPECT_EQ(suggestedName, QFileInfo(chosen).completeBaseName() + QStringLiteral(".txt"));
    EXPECT_TRUE(textOf(QStringLiteral("dictationProblem")).startsWith(QStringLiteral("The transcript couldn't be saved")));
    ASSERT_TRUE(named<QPlainTextEdit>(QStringLiteral("dictationTranscript"))) << "the transcript stays after a failed save";
    savePath = QDir(dir).filePath(QStringLiteral("transcript.txt"));
    named<QAbstractButton>(QStringLiteral("dictationSaveTranscript"))->click();
    QFile saved(savePath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file holds exactly the text shown, with no line break added at the end.
    EXPECT_EQ(saved.readAll(), QByteArray("Hello world"));

    EXPECT_FALSE(page->dropFiles({QUrl(QStringLiteral("https://example.com/a.m4a"))})) << "only local files";
    // A remote address in the list is passed over and the local file is taken. x.txt was never
    // written, yet the drop is accepted: dropFiles() only says that a job began, and the
    // unreadable sound shows up later as a problem text.
    ASSERT_TRUE(page->dropFiles({QUrl(QStringLiteral("https://example.com/a.m4a")), QUrl::fromLocalFile(dir + QStringLiteral("/x.txt"))}));
    ASSERT_TRUE(testing::waitUntil([&] { return textOf(QStringLiteral("dictationProblem")) != QStringLiteral("<none>"); }));
    EXPECT_EQ(textOf(QStringLiteral("dictationProblem")), QStringLiteral("TALVORN couldn't read the sound in this file."));
    testing::writeShot(*page, QStringLiteral("dictation-file-failed"));
}

TEST_F(DictationPageTest, AFinishedTranscriptIsSavedAsANoteOnceUntilTheNextJob) {
    const QString dir = testing::temporaryFolder();
    chosen = recordedSound(dir);
    QStringList notes;
    bool notesWritable = false;
    // Plays the note store: it answers whether the note was written and records the text only
    // then. The single entry in `notes` at the end shows that the refused first click left nothing
    // behind.
    saveNote = [&](const QString& text) {
        if (notesWritable)
            notes.append(text);
        return notesWritable;
    };
    make();
    named<QAbstractButton>(QStringLiteral("dictationChooseFile"))->click();
    ASSERT_TRUE(testing::waitUntil([&] { return named<QAbstractButton>(QStringLiteral("dictationSaveNote")) != nullptr; }))
        << "the transcript never showed";
    const auto noteButton = [&] { return named<QAbstractButton>(QStringLiteral("dictationSaveNote")); };
    noteButton()->click();
    EXPECT_EQ(noteButton()->text(), QStringLiteral("Save as Note")) << "a note that couldn't be written can be tried again";
    EXPECT_TRUE(noteButton()->isEnabled());
    notesWritable = true;
    noteButton()->click();
    EXPECT_EQ(notes, QStringList{QStringLiteral("Hello world")});
    EXPECT_EQ(noteButton()->text(), QStringLiteral("Saved to Notes"));
    EXPECT_FALSE(noteButton()->isEnabled());
    // The same file is dropped again and gives the same words, yet the button is offered anew:
    // "Saved to Notes" belongs to the job, not to the text.
    ASSERT_TRUE(page->dropFiles({QUrl::fromLocalFile(chosen)}));
    ASSERT_TRUE(testing::waitUntil([&] { return noteButton() != nullptr; })) << "the second transcript never showed";
    EXPECT_EQ(noteButton()->text(), QStringLiteral("Save as Note")) << "a new job offers the button again";
}

TEST_F(DictationPageTest, WordsAndAppStylesAreAddedTrimmedAndARefusedOneKeepsWhatWasTyped) {
    make();
    QWidget* sheet = openSheet(QStringLiteral("words"));
    ASSERT_TRUE(sheet);
    // Both helpers capture by reference and search the sheet on every call, so they also find
    // fields that a redraw has replaced.
    const auto field = [&](const char* name) { return named<QLineEdit>(QString::fromLatin1(name), sheet); };
    const auto add = [&] { return named<QAbstractButton>(QStringLiteral("dictationAddWord"), sheet); };
    field("dictationWordHeard")->setText(QStringLiteral("   "));
    field("dictationWordWritten")->setText(QStringLiteral("Kubernetes"));
    EXPECT_FALSE(add()->isEnabled()) << "a heard text of spaces adds nothing";
    // Tabs and spaces around both texts must be gone in the stored word, while the spaces inside
    // "cube are nettys" stay.
    field("dictationWordHeard")->setText(QStringLiteral("\tcube are nettys  "));
    field("dictationWordWritten")->setText(QStringLiteral(" Kubernetes\t"));
    ASSERT_TRUE(add()->isEnabled());
    add()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return controller->preferences().words.size() == 1; }));
    EXPECT_EQ(controller->preferences().words[0].heard, QStringLiteral("cube are nettys"));
    EXPECT_EQ(controller->preferences().words[0].written, QStringLiteral("Kubernetes"));
    EXPECT_TRUE(field("dictationWordHeard")->text().isEmpty()) << "an added word empties the fields";

    // 81 characters, one more than the message allows. The refusal must leave the typed text and
    // the one stored word as they were.
    const QString tooLong(81, QLatin1Char('x'));
    field("dictationWordHeard")->setText(tooLong);
    field("dictationWordWritten")->setText(QStringLiteral("short"));
    add()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return textOf(QStringLiteral("dictationProblem")) != QStringLiteral("<none>"); }));
    EXPECT_EQ(textOf(QStringLiteral("dictationProblem")), QStringLiteral("How it writes the word can be at most 80 characters long."));
    EXPECT_EQ(field("dictationWordHeard")->text(), tooLong) << "a refused word keeps what was typed";
    EXPECT_EQ(controller->preferences().words.size(), 1);
    testing::writeShot(*sheet->window(), QStringLiteral("dictation-words"));
    // The words sheet is closed before the next section is chosen, and `sheet` is then set to the
    // new frame.
    page->page().setSheet(std::nullopt);

    sheet = openSheet(QStringLiteral("apps"));
    ASSERT_TRUE(sheet);
    // The rule's id is the desktop file's name without folder and ".desktop", here
    // org.example.Chat. The row's object name is built from the same id.
    application = QStringLiteral("/usr/share/applications/org.example.Chat.desktop");
    named<QAbstractButton>(QStringLiteral("dictationAddApp"), sheet)->click();
    ASSERT_TRUE(testing::waitUntil([&] { return controller->preferences().apps.size() == 1; }));
    EXPECT_EQ(controller->preferences().apps[0].bundleID, QStringLiteral("org.example.Chat"));
    auto* rule = named<V3Row>(QStringLiteral("dictationApp-org.example.Chat"), sheet);
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->subtitleText()->text(), QStringLiteral("As usual"));
    // The first checkbox in the row is the one for sending Return. value(0) gives null on an empty
    // list, so a row without checkboxes fails at the ASSERT instead of crashing.
    QCheckBox* send = rule->trailingWidget()->findChildren<QCheckBox*>().value(0);
    ASSERT_TRUE(send);
    send->click();
    ASSERT_TRUE(testing::waitUntil([&] { return controller->preferences().apps[0].sendsReturn; }));
    EXPECT_EQ(named<V3Row>(QStringLiteral("dictationApp-org.example.Chat"), sheet)->subtitleText()->text(),
              QStringLiteral("sends right away"));
    // The chooser still answers with the same application, so this second add is a duplicate. It
    // has to be refused with a message.
    named<QAbstractButton>(QStringLiteral("dictationAddApp"), sheet)->click();
    ASSERT_TRUE(testing::waitUntil([&] { return textOf(QStringLiteral("dictationProblem")) != QStringLiteral("<none>"); }));
    EXPECT_EQ(textOf(QStringLiteral("dictationProblem")), QStringLiteral("org.example.Chat has its own style already."));
    testing::writeShot(*sheet->window(), QStringLiteral("dictation-apps"));

    DictationAppRule all{QStringLiteral("x"), QStringLiteral("X"), true, true, true};
    // With all three switches on, the parts are joined by middle dots in a fixed order. A rule
    // with none of them reads "As usual", as seen above.
    EXPECT_EQ(DictationPageV2::appRuleSummary(all), QStringLiteral("sends right away \u00B7 starts small \u00B7 no full stop"));
}

} // namespace
} // namespace talvorn
