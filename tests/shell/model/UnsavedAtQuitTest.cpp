#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/library/CapturePreferences.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/snippets/SnippetLibrary.h"
#include "TALVORN/clipboard/store/ClipboardPreferences.h"
#include "TALVORN/files/rules/FileRuleController.h"
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/launcher/todo/TodoController.h"
#include "TALVORN/output/LocalHistoryStore.h"
#include "TALVORN/power/battery/BatteryController.h"
#include "TALVORN/power/battery/BatteryHistoryController.h"
#include "TALVORN/statistics/archive/StatisticsArchiveController.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/core/StatisticsPreferencesStore.h"
#include "TALVORN/shell/delegate/QuitCoordinator.h"
#include "TALVORN/shell/delegate/QuitReview.h"
#include "TALVORN/shell/delegate/QuitUnsavedWork.h"
#include "TALVORN/shell/delegate/StatisticsTerminationDelegate.h"
#include "TALVORN/vocabulary/UnsavedWork.h"
#include "platform/defaults/DefaultsSqlite.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeKeyListener.h"
#include "platform/testing/FakeKeySender.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/FakeScreenCapture.h"
#include "tests/files/rules/FakeRuleFiles.h"
#include "tests/shell/entry/scenes/SceneTestModel.h"
#include "tests/support/StoreFaults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimeZone>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace testing;

const QString settingKey = QStringLiteral("talvorn.edgeSnappingEnabled");
const QString copiedText = QStringLiteral("copied while the disk was full");

// One run of the application over one home folder, on the real stores: the settings database and the
// clipboard's library files.
struct AppRun {
    std::shared_ptr<platform::DefaultsSqlite> defaults;
    platform::FakePasteboard* board = nullptr;
    std::unique_ptr<SceneTestModel> app;

    QString root;

    explicit AppRun(const QString& home)
        : root(home) {
        app = std::make_unique<SceneTestModel>(std::nullopt, QVariantMap{}, [&](platform::Platform& platform) {
            platform.paths = platform::Paths::under(root);
            defaults = std::make_shared<platform::DefaultsSqlite>(platform.paths.config);
            platform.defaults = defaults;
            auto pasteboard = std::make_unique<platform::FakePasteboard>();
            board = pasteboard.get();
            platform.pasteboard = std::move(pasteboard);
            platform.keyListener = std::make_unique<platform::FakeKeyListener>();
            platform.keySender = std::make_unique<platform::FakeKeySender>();
            platform.screenCapture = std::make_unique<platform::FakeScreenCapture>();
            addStatisticsPower(platform);
            // The battery's wall clock, in whole seconds as its history keeps them.
            static_cast<platform::FakeContinuousClock&>(*platform.power->clock)
                .setWall(QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), QTimeZone::utc()));
        });
    }
    AppModel& model() const { return *app->model; }

    // History on and kept across restarts, watching.
    ClipboardController* startHistory() const {
        model().setModuleEnabled(TalvornModule::clipboard, true);
        if (!app->clipboardSettled())
            return nullptr;
        ClipboardController* clipboard = model().clipboard();
        return waitUntil([&] { return clipboard->isMonitoring(); }, 5000) ? clipboard : nullptr;
    }
    QStringList history() const {
        QStringList texts;
        for (const ClipboardEntry& entry : model().clipboard()->library().entries)
            texts.append(entry.payload.asText() ? *entry.payload.asText() : entry.title);
        return texts;
    }
};

// What one run stores before the user works: clipboard history kept across restarts, and the captures
// folder inside the run's home.
void prepareHome(const QString& root) {
    platform::DefaultsSqlite defaults(platform::Paths::under(root).config);
    ClipboardPreferences preferences;
    preferences.keepsHistoryAfterRestart = true;
    ASSERT_TRUE(defaults.setValue(ClipboardPreferences::defaultsKey, preferences.toJson()).has_value());
    ASSERT_TRUE(defaults.setValue(ClipboardController::historyOnKey, true).has_value());
    CapturePreferences capture;
    capture.folderPath = root + QStringLiteral("/Captures");
    CapturePreferences::save(capture, defaults);
    StatisticsPreferences statistics;
    statistics.advanced = StatisticsOptions();
    statistics.advanced->recordsHistory = true;
    ASSERT_TRUE(StatisticsPreferencesStore(defaults).save(statistics).has_value());
}

// The statistics archive open in its own folder and recording; null when it never got there.
StatisticsArchiveController* startArchive(AppModel& model) {
    model.setModuleEnabled(TalvornModule::statistics, true);
    StatisticsArchiveController* archive = model.statistics() ? model.statistics()->archive() : nullptr;
    if (!archive || (!archive->isReady() && !archive->useDefaultFolder()))
        return nullptr;
    return waitUntil([&] { return archive->isReady() && !archive->isBusy(); }, 5000) ? archive : nullptr;
}

// Battery history recording into a folder of the run's home; null when it never got there. The
// folder chosen is remembered in the settings, so a later run opens it by itself.
BatteryHistoryController* startBatteryHistory(AppModel& model, const QString& root, bool choose) {
    BatteryController* battery = model.batteryController();
    if (!battery)
        return nullptr;
    BatteryHistoryController* history = &battery->history();
    if (choose) {
        const QString folder = root + QStringLiteral("/Battery History");
        if (!QDir().mkpath(folder))
            return nullptr;
        const auto bookmark = LocalHistoryStore::makeBookmark(folder);
        if (!bookmark)
            return nullptr;
        history->open(*bookmark, QStringLiteral("Battery History"), true);
    }
    BatteryPreferences preferences;
    preferences.recordsHistory = true;
    history->configure(true, preferences);
    return waitUntil([&] { return history->isRecording() && !history->isBusy(); }, 5000) ? history : nullptr;
}

BatteryHistoryPoint reading(AppModel& model, int secondsAgo, bool external) {
    BatterySnapshot snapshot;
    snapshot.capturedAt = model.platform().power->clock->wallNow().addSecs(-secondsAgo);
    snapshot.isPresent = true;
    snapshot.percentage = 50;
    snapshot.isCharging = false;
    snapshot.isExternalPower = external;
    return {snapshot, QUuid()};
}

// The reading the run before recorded while the disk was full.
QDateTime recordedReading;

// The last point the run before closed.
QUuid recordedPoint;

// Minutes of samples, ending now, so at least one five-minute point closes within them.
void recordMinutes(StatisticsArchiveController& archive, int minutes) {
    const QDateTime end = QDateTime::currentDateTimeUtc();
    for (int second = -minutes * 60; second <= 0; second += 2) {
        StatisticsArchiveSample sample;
        sample.capturedAt = end.addSecs(second);
        sample[StatisticsArchiveMetric::cpu] = 30;
        archive.record(sample, 5000 + minutes * 60 + second, 10);
    }
}

files::FileRuleController* startFileRules(AppModel& model) {
    model.setModuleEnabled(TalvornModule::fileRules, true);
    files::FileRuleController* rules = model.fileRules();
    return rules && waitUntil([&] { return rules->isLoaded() && !rules->isBusy(); }, 5000) ? rules : nullptr;
}

// One store of the table: what it is called in the list of unsaved work, what runs before the disk
// fills, the change the user makes while it is full, and whether a later run finds it.
struct StoreRow {
    const char* name;
    QString id;
    QString what;
    std::function<void(AppRun&)> prepare;
    std::function<void(AppRun&)> change;
    std::function<bool(AppRun&)> kept;
};

const QString keptTitle = QStringLiteral("Made while the disk was full");

std::vector<StoreRow> everyStore() {
    return {
        {"settings", QStringLiteral("settings"), QStringLiteral("settings changes"), {},
         [](AppRun& run) { EXPECT_FALSE(run.defaults->setValue(settingKey, true).has_value()); },
         [](AppRun& run) { return run.defaults->boolean(settingKey).value_or(false); }},
        {"clipboard", QStringLiteral("clipboard"), QStringLiteral("clipboard copies"),
         [](AppRun& run) { ASSERT_NE(run.startHistory(), nullptr) << "history never started watching"; },
         [](AppRun& run) {
             run.board->copyElsewhere(platform::Pasteboard::Item{{{QStringLiteral("UTF8_STRING"), copiedText.toUtf8()}}});
             run.model().clipboard()->pollPasteboard();
         },
         [](AppRun& run) { return run.startHistory() && run.history().contains(copiedText); }},
        {"to-do", QStringLiteral("settings"), QStringLiteral("settings changes"), {},
         [](AppRun& run) { EXPECT_TRUE(run.model().todo().add(keptTitle)); },
         [](AppRun& run) {
             const TodoLibrary& library = run.model().todo().library();
             return std::ranges::any_of(library.items, [](const TodoItem& item) { return item.title == keptTitle; });
         }},
        {"saved texts", QStringLiteral("settings"), QStringLiteral("settings changes"), {},
         [](AppRun& run) {
             run.model().setModuleEnabled(TalvornModule::snippets, true);
             (void)run.model().snippetLibrary().save({QUuid::createUuid(), keptTitle, {}, QStringLiteral("Kind regards"), {}},
                                                     std::nullopt);
         },
         [](AppRun& run) {
             run.model().setModuleEnabled(TalvornModule::snippets, true);
             return std::ranges::any_of(run.model().snippetLibrary().snippets(),
                                        [](const TextSnippet& snippet) { return snippet.title == keptTitle; });
         }},
        {"shelf", QStringLiteral("settings"), QStringLiteral("settings changes"), {},
         [](AppRun& run) {
             run.model().setModuleEnabled(TalvornModule::shelf, true);
             ASSERT_NE(run.model().shelf(), nullptr);
             (void)run.model().shelf()->saveCollection({QUuid::createUuid(), keptTitle, false, {}}, std::nullopt);
         },
         [](AppRun& run) {
             run.model().setModuleEnabled(TalvornModule::shelf, true);
             return run.model().shelf() &&
                    std::ranges::any_of(run.model().shelf()->collections(),
                                        [](const ShelfCollection& collection) { return collection.name == keptTitle; });
         }},
        {"file rules", QStringLiteral("fileRules"), QStringLiteral("File Rules records"),
         [](AppRun& run) { ASSERT_NE(startFileRules(run.model()), nullptr) << "File Rules never loaded"; },
         [](AppRun& run) {
             files::FileRuleController* rules = run.model().fileRules();
             rules->updateDraft(files::testing::fakeRule(keptTitle));
             ASSERT_TRUE(rules->save());
         },
         [](AppRun& run) {
             files::FileRuleController* rules = startFileRules(run.model());
             return rules && std::ranges::any_of(rules->book().rules,
                                                 [](const files::FileRule& rule) { return rule.name == keptTitle; });
         }},
        {"statistics archive", QStringLiteral("statisticsArchive"), QStringLiteral("statistics measurements"),
         [](AppRun& run) { ASSERT_NE(startArchive(run.model()), nullptr) << "the archive never opened"; },
         [](AppRun& run) {
             StatisticsArchiveController* archive = run.model().statistics()->archive();
             recordMinutes(*archive, 11);
             archive->flush();
             ASSERT_FALSE(archive->points().isEmpty()) << "no point closed";
             recordedPoint = archive->points().constLast().id;
         },
         [](AppRun& run) {
             StatisticsArchiveController* archive = startArchive(run.model());
             // What a logout kept aside joins the archive once it is open again.
             return archive && waitUntil([&] {
                        return std::ranges::any_of(archive->points(), [](const StatisticsArchivePoint& point) {
                            return point.id == recordedPoint;
                        });
                    }, 2000);
         }},
        {"battery history", QStringLiteral("batteryHistory"), QStringLiteral("battery readings"),
         [](AppRun& run) {
             BatteryHistoryController* history = startBatteryHistory(run.model(), run.root, true);
             ASSERT_NE(history, nullptr) << "battery history never recorded";
             history->record(reading(run.model(), 60, false));
             history->saveLatestReading();
             ASSERT_TRUE(waitUntil([&] { return !history->isBusy(); }, 5000));
         },
         [](AppRun& run) {
             // A change of power source is saved at once.
             const BatteryHistoryPoint point = reading(run.model(), 30, true);
             recordedReading = point.sample.capturedAt;
             run.model().batteryController()->history().record(point);
         },
         [](AppRun& run) {
             BatteryHistoryController* history = startBatteryHistory(run.model(), run.root, false);
             // What a logout kept aside joins the history once it is open again.
             return history && waitUntil([&] {
                        return std::ranges::any_of(history->points(), [](const BatteryHistoryPoint& point) {
                            return point.sample.capturedAt == recordedReading;
                        });
                    }, 2000);
         }},
        {"capture library", QStringLiteral("captureLibrary"), QStringLiteral("capture library changes"), {},
         [](AppRun& run) {
             ASSERT_NE(run.model().capture(), nullptr);
             CaptureLibrary& library = run.model().capture()->library();
             EXPECT_TRUE(library.writeIndex(library.metadata(), {keptTitle}).has_value());
         },
         [](AppRun& run) {
             return run.model().capture() && run.model().capture()->library().collections().contains(keptTitle);
         }},
    };
}

enum class Ending { unattended, tryAgainWithRoom, quitAndLose, keepRunning, killedWhileAsked };

// Every file and folder under `from` copied to `to` with its mode, as the disk held them at one moment.
void copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target);
        QFile::setPermissions(target, it.fileInfo().permissions());
    }
}

// Answers the quit's question as the row says, and counts what it was asked.
class ScriptedPrompter final : public QuitReview::Prompter {
public:
    std::function<Choice(const QuitReview::Alert&)> answer;
    QList<QuitReview::Alert> asked;

    bool confirmQuit(const QuitReview::Alert&) override { return true; }
    Choice choose(const QuitReview::Alert& alert) override {
        asked.append(alert);
        return answer(alert);
    }
};

// Every store in the table holds a change the full disk refused when the user quits; a start after
// that, with space back, finds the change, unless the user chose to lose it. A logout keeps it aside
// in the state folder (on another disk: only the store's own writes are refused) and the start says
// so; Keep Running quits nothing and stops nothing.
TEST(UnsavedAtQuitTest, AChangeWaitingOnAFullDiskOutlivesTheQuitUnlessTheUserDropsIt) {
    const Ending endings[] = {Ending::unattended, Ending::tryAgainWithRoom, Ending::quitAndLose, Ending::keepRunning,
                              Ending::killedWhileAsked};
    for (const StoreRow& store : everyStore()) {
        for (const Ending ending : endings) {
            SCOPED_TRACE(std::string(store.name) + " / " + std::to_string(int(ending)));
            const QString root = temporaryFolder();
            prepareHome(root);
            auto run = std::make_unique<AppRun>(root);
            const QString config = platform::Paths::under(root).config;
            if (store.prepare)
                store.prepare(*run);
            if (::testing::Test::HasFatalFailure())
                return;

            auto full = std::make_unique<StoreFaultScope>(StoreFault::fullDisk, config,
                                                          config + QStringLiteral("/settings.sqlite3"));
            store.change(*run);
            UnsavedWork& unsaved = run->model().unsavedWork();
            ASSERT_TRUE(waitUntil([&] { return unsaved.waitingFor(store.id).has_value(); }, 5000))
                << "the store never reported";

            auto prompter = std::make_unique<ScriptedPrompter>();
            ScriptedPrompter* asked = prompter.get();
            QuitReview review(std::move(prompter));
            QuitCoordinator coordinator([](const std::vector<QuitFinding>&) { return true; });
            const QString aside = run->model().unsavedAsideFolder();
            const QString atTheKill = root + QStringLiteral("/aside at the kill");
            QuitCoordinator::UnsavedCheck check = quitUnsavedCheck(unsaved, review, aside);
            asked->answer = [&](const QuitReview::Alert&) {
                switch (ending) {
                case Ending::killedWhileAsked:
                    // The run is killed while the question waits: what the disk holds now is all the
                    // next start gets.
                    copyTree(aside, atTheKill);
                    return QuitReview::Prompter::Choice::cancel;
                case Ending::tryAgainWithRoom:
                    // Asked again after the room came back would mean the retry saved nothing.
                    if (asked->asked.size() > 1)
                        return QuitReview::Prompter::Choice::cancel;
                    full->lift();
                    return QuitReview::Prompter::Choice::retry;
                case Ending::quitAndLose: return QuitReview::Prompter::Choice::quit;
                default: return QuitReview::Prompter::Choice::cancel;
                }
            };
            if (ending == Ending::unattended) {
                coordinator.setUnattended(true);
                // The state folder is on a disk with room; the store's disk stays full until the end.
                check.keepAside = [&, keep = check.keepAside] {
                    full->lift();
                    keep();
                    full = std::make_unique<StoreFaultScope>(StoreFault::fullDisk, config,
                                                             config + QStringLiteral("/settings.sqlite3"));
                };
            }
            if (ending == Ending::killedWhileAsked) {
                // The same for what the question keeps aside as it opens; nothing runs in between, so
                // no store saves while the fault is lifted.
                check.ask = [&, ask = check.ask] {
                    full->lift();
                    const QuitCoordinator::UnsavedCheck::Choice choice = ask();
                    full = std::make_unique<StoreFaultScope>(StoreFault::fullDisk, config,
                                                             config + QStringLiteral("/settings.sqlite3"));
                    return choice;
                };
            }
            coordinator.setUnsavedCheck(check);
            bool ended = false;
            bool refused = false;
            QObject::connect(&coordinator, &QuitCoordinator::terminationRequested, &coordinator, [&] {
                ended = coordinator.applicationShouldTerminate() == QuitCoordinator::Reply::now;
            });
            QObject::connect(&coordinator, &QuitCoordinator::quitRefused, &coordinator, [&] { refused = true; });

            EXPECT_EQ(coordinator.applicationShouldTerminate(), QuitCoordinator::Reply::cancel)
                << "the first answer holds the quit while the change is tried again";
            ASSERT_TRUE(waitUntil([&] { return ended || refused; }, 10000)) << "the quit never settled";
            if (ending == Ending::unattended) {
                EXPECT_TRUE(asked->asked.isEmpty()) << "a logout cannot be asked";
            } else {
                ASSERT_FALSE(asked->asked.isEmpty()) << "quit without asking";
                const QuitReview::Alert& alert = asked->asked.first();
                EXPECT_EQ(alert.cancelTitle, QStringLiteral("Keep Running"));
                EXPECT_EQ(alert.retryTitle, QStringLiteral("Try Again"));
                EXPECT_EQ(alert.quitTitle, QStringLiteral("Quit and Lose Them"));
                EXPECT_TRUE(alert.informativeText.contains(store.what)) << alert.informativeText.toStdString();
                if (const auto waiting = unsaved.waitingFor(store.id)) {
                    EXPECT_TRUE(alert.informativeText.contains(waiting->reason)) << alert.informativeText.toStdString();
                }
            }
            if (ending == Ending::keepRunning) {
                EXPECT_TRUE(!QDir(aside).exists() || QDir(aside).isEmpty())
                    << "kept aside while it runs on, for a later start to apply over newer changes";
                EXPECT_TRUE(refused);
                EXPECT_FALSE(ended);
                EXPECT_TRUE(unsaved.waitingFor(store.id).has_value()) << "kept in memory while it runs on";
                if (ClipboardController* clipboard = run->model().clipboard(); clipboard && store.id == "clipboard") {
                    EXPECT_TRUE(clipboard->isMonitoring()) << "Keep Running stopped history";
                }
                continue;
            }
            if (ending == Ending::killedWhileAsked) {
                // Nothing after the kill runs: the run's own end is undone on the disk.
                run.reset();
                full.reset();
                QDir(aside).removeRecursively();
                copyTree(atTheKill, aside);
            } else {
                EXPECT_TRUE(ended);
            }

            // The quit ends this run with the disk still as the row left it, then space is back.
            run.reset();
            full.reset();
            AppRun next(root);
            EXPECT_EQ(store.kept(next), ending != Ending::quitAndLose);
            const bool keptAside = ending == Ending::unattended || ending == Ending::killedWhileAsked;
            EXPECT_EQ(next.model().unsavedWork().notices().isEmpty(), !keptAside)
                << "the start says what it applied, and only then";
            EXPECT_FALSE(next.model().unsavedWork().hasWaiting());
            EXPECT_FALSE(QDir(next.model().unsavedAsideFolder()).exists() &&
                         !QDir(next.model().unsavedAsideFolder()).isEmpty())
                << "a side file stayed after it was applied or given up";
        }
    }
}

// An end the quit routine never saw (the display gone, which Qt answers with exit()) still keeps what
// waits aside for the next start, unless the user chose to lose it. Each end runs in a process of its
// own, started again from this test, so the folder is named through the environment.
TEST(UnsavedAtQuitTest, AnEndTheQuitNeverSawKeepsWhatWaitsAside) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* folderVariable = "TALVORN_TEST_LAST_CHANCE_FOLDER";
    if (qEnvironmentVariableIsEmpty(folderVariable))
        qputenv(folderVariable, temporaryFolder().toLocal8Bit());
    for (const bool givenUp : {false, true}) {
        SCOPED_TRACE(givenUp ? "given up" : "waiting");
        const QString folder = qEnvironmentVariable(folderVariable) + (givenUp ? "/given up" : "/waiting");
        EXPECT_EXIT(
            {
                // Alive as the process ends, as the application's list is when Qt calls exit().
                auto* unsaved = new UnsavedWork;
                unsaved->add({QStringLiteral("clipboard"), QStringLiteral("clipboard copies"), {},
                              [](const QString& into) {
                                  return UnsavedWork::keepFile(into, QStringLiteral("clipboard-library"), "copies");
                              }});
                unsaved->report(QStringLiteral("clipboard"), QStringLiteral("The disk is full."));
                if (givenUp)
                    unsaved->giveUp();
                keepAsideAtAnyEnd(*unsaved, folder);
                std::exit(1);
            },
            ::testing::ExitedWithCode(1), "");
        EXPECT_EQ(QFileInfo::exists(folder + QStringLiteral("/clipboard-library")), !givenUp);
    }
}

// The question as the running program shows it: the delegate's own alert, answered by clicking its
// buttons. Keep Running keeps the application; Try Again tries once more and asks again while the
// disk refuses; Quit and Lose Them ends it.
TEST(UnsavedAtQuitTest, TheQuitQuestionIsAnsweredByItsButtons) {
    SceneTestModel app;
    platform::Platform& platform = app.platform;
    StatisticsTerminationDelegate delegate(platform);
    UnsavedWork& unsaved = app.model->unsavedWork();
    int retries = 0;
    unsaved.add({QStringLiteral("settings"), QStringLiteral("settings changes"),
                 [&](std::function<void()> done) {
                     ++retries;
                     done();
                 },
                 {}});
    unsaved.report(QStringLiteral("settings"), QStringLiteral("The disk is full."));
    delegate.quitCoordinator().setUnsavedCheck(quitUnsavedCheck(unsaved, delegate.quitReview(), {}));
    bool quit = false;
    QObject::connect(&delegate, &StatisticsTerminationDelegate::quitRequested, &delegate, [&] { quit = true; });

    // Clicks the next title of `answers` on each question as it shows; a question that comes when none
    // is left is answered Keep Running and fails the test.
    QStringList answers;
    QStringList shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->property("answered").toBool())
            return;
        box->setProperty("answered", true);
        shown.append(box->text() + QStringLiteral(" / ") + box->informativeText());
        if (answers.isEmpty())
            ADD_FAILURE() << "asked once more than expected";
        const QString title = answers.isEmpty() ? QStringLiteral("Keep Running") : answers.takeFirst();
        for (QAbstractButton* button : box->buttons())
            if (button->text() == title) {
                button->click();
                return;
            }
        ADD_FAILURE() << "no button " << title.toStdString();
        box->reject();
    });
    poll.start(20);

    answers = {QStringLiteral("Keep Running")};
    delegate.requestQuit();
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 1 && !QApplication::activeModalWidget(); }, 8000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(quit);
    EXPECT_EQ(retries, 1) << "tried once more before asking";
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("Some Changes Are Not Saved Yet / Your latest settings "
                                                        "changes are not saved: The disk is full.")))
        << shown.first().toStdString();

    // Still refused after Try Again: asked again, and this time given up.
    answers = {QStringLiteral("Try Again"), QStringLiteral("Quit and Lose Them")};
    delegate.requestQuit();
    ASSERT_TRUE(waitUntil([&] { return quit; }, 8000)) << "Quit and Lose Them did not quit";
    EXPECT_EQ(shown.size(), 3);
    EXPECT_EQ(retries, 3);
    EXPECT_TRUE(answers.isEmpty());
}

} // namespace
} // namespace talvorn
