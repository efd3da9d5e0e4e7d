#include "TALVORN/launcher/search/LauncherController.h"
#include "TALVORN/launcher/search/LauncherFileFinder.h"
#include "TALVORN/launcher/search/LauncherRates.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <mutex>

namespace talvorn {
namespace {

constexpr double now = 1'800'000'000;
const QString preferencesKey = QString::fromLatin1(LauncherPreferences::defaultsKey);

// Grants every valid shortcut and records what it was asked.
class Registry final : public GlobalShortcutRegistering {
public:
    ShortcutCallback onShortcut() const override { return callback; }
    void setOnShortcut(ShortcutCallback next) override { callback = std::move(next); }
    ShortcutCallback onShortcutReleased() const override { return {}; }
    void setOnShortcutReleased(ShortcutCallback) override {}
    QMap<QString, GlobalHotKeyRegistrationState> applyAssignments(const QMap<QString, KeyboardShortcut>& assignments) override {
        ++applies;
        registered = assignments;
        QMap<QString, GlobalHotKeyRegistrationState> states;
        for (auto it = assignments.cbegin(); it != assignments.cend(); ++it)
            states.insert(it.key(), GlobalHotKeyRegistrationState::active);
        return states;
    }
    void unregisterAll() override { registered.clear(); }

    ShortcutCallback callback;
    QMap<QString, KeyboardShortcut> registered;
    int applies = 0;
};

LauncherResult row(const QString& id, const QString& title, LauncherSection section, const QString& kind,
                   QList<LauncherAction> actions = {}, std::optional<LauncherCategory> category = LauncherCategory::actions) {
    LauncherResult result;
    result.id = id;
    result.title = title;
    result.section = section;
    result.kind = kind;
    result.actions = std::move(actions);
    result.category = category;
    return result;
}

LauncherResult app(const QString& name, bool browser = false) {
    const QUrl entry = QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/%1.desktop").arg(name.toLower()));
    LauncherResult result = row(QStringLiteral("app.") + entry.toLocalFile(), name, LauncherSection::results,
                                QStringLiteral("Application"),
                                {LauncherAction{LauncherAction::Open{entry}}, LauncherAction{LauncherAction::Reveal{entry}}},
                                LauncherCategory::applications);
    result.icon = {LauncherResult::Icon::Kind::file, entry.toLocalFile()};
    result.searchable = browser;
    return result;
}

struct Fixture {
    std::shared_ptr<platform::FakeDefaults> defaults = std::make_shared<platform::FakeDefaults>();
    Registry* registry = nullptr;
    std::unique_ptr<LauncherController> launcher;
    QList<LauncherEntry> index;
    Qt::HANDLE indexThread = nullptr;
    QList<std::pair<QString, QList<QUrl>>> launched;
    QList<QUrl> opened;
    QList<QUrl> revealed;
    QStringList copied;
    QList<LauncherSystemCommand> commands;
    QStringList scriptsRun;
    // No scripts unless a test makes a folder.
    QString scriptsFolder = QStringLiteral("/nonexistent/TALVORN/Scripts");
    // Every file search asked for, as "text/limit"; each answers one row named after its text.
    struct FileSearches {
        std::mutex mutex;
        QStringList asked;
        // Words looked up in the dictionary; each word but "zzz" has a definition.
        QStringList defined;
        // How long a file search takes before it answers (it ends early once cancelled).
        std::atomic<int> milliseconds{0};
    };
    std::shared_ptr<FileSearches> fileSearches = std::make_shared<FileSearches>();

    explicit Fixture(QList<LauncherResult> rows = {}) {
        for (const LauncherResult& result : rows)
            index.append(LauncherEntry(result, {}));
        make();
    }
    // An opening with an empty index refreshes it on a worker that reads this fixture: it ends first.
    ~Fixture() {
        if (launcher && !testing::waitUntil([&] { return !launcher->isIndexing() && !launcher->isSearching(); }, 5000))
            ADD_FAILURE() << "the index refresh or the file search never ended";
        endWorkers();
    }

    // A launcher replaced or superseded mid-refresh leaves its worker reading this fixture, and the
    // newer launcher's flags no longer say so: every worker ends before the fixture changes hands.
    static void endWorkers() { testing::waitForPooledWork(); }

    void make() {
        endWorkers();
        auto owned = std::make_unique<Registry>();
        registry = owned.get();
        launcher = std::make_unique<LauncherController>(LauncherController::Dependencies{
            defaults, std::move(owned),
            [this](bool, bool) {
                indexThread = QThread::currentThreadId();
                return index;
            },
            [] { return now; }, {}, scriptsFolder,
            [searches = fileSearches](const QString& text, int limit, const std::atomic<bool>& cancelled) {
                QElapsedTimer taken;
                taken.start();
                while (taken.elapsed() < searches->milliseconds.load() && !cancelled.load())
                    QThread::msleep(5);
                const std::scoped_lock lock(searches->mutex);
                searches->asked.append(text + u'/' + QString::number(limit));
                return QList<LauncherResult>{LauncherFileFinder::fileRow(QStringLiteral("/home/u/") + text + QStringLiteral(".txt"),
                                                                         QStringLiteral("/home/u"))};
            },
            [searches = fileSearches](const QString& word) -> std::optional<QString> {
                const std::scoped_lock lock(searches->mutex);
                searches->defined.append(word);
                if (word == QLatin1String("zzz"))
                    return std::nullopt;
                return QStringLiteral("n. the meaning of ") + word;
            }});
        launcher->hooks.launchApplication = [this](const QString& entry, const QList<QUrl>& urls) { launched.append({entry, urls}); };
        launcher->hooks.openUrl = [this](const QUrl& url) { opened.append(url); };
        launcher->hooks.reveal = [this](const QUrl& url) { revealed.append(url); };
        launcher->hooks.copyText = [this](const QString& text) { copied.append(text); };
        launcher->hooks.runSystemCommand = [this](LauncherSystemCommand command, const std::optional<LauncherController::Target>&) {
            commands.append(command);
        };
        launcher->hooks.runScript = [this](const QString& path) { scriptsRun.append(path); };
    }

    // Opens the panel and waits for the index built on the worker.
    void open() {
        launcher->show();
        ASSERT_TRUE(testing::waitUntil([&] { return !launcher->isIndexing(); }, 5000)) << "the index refresh never ended";
        launcher->updateResults();
    }

    QStringList titles() const {
        QStringList titles;
        for (const LauncherResult& result : launcher->results())
            titles.append(result.title);
        return titles;
    }
};

TEST(LauncherControllerTest, TheIndexIsBuiltOffTheMainThreadAndRowsComeInTheirGroups) {
    Fixture f({app(QStringLiteral("Calendar")),
               row(QStringLiteral("bm.cal"), QStringLiteral("Calendar Notes"), LauncherSection::bookmarks, QStringLiteral("Bookmark")),
               row(QStringLiteral("page.cal"), QStringLiteral("Calendar Notes"), LauncherSection::results, QStringLiteral("TALVORN"))});
    f.open();
    EXPECT_NE(f.indexThread, QThread::currentThreadId());
    EXPECT_EQ(f.launcher->appCount(), 1);

    // Spaces and tabs around the word search the word; the application (+6) leads, the page outranks
    // the bookmark of the same title (−10), emoji follow and the web row comes last.
    f.launcher->setQuery(QStringLiteral(" \tcalendar "));
    const QStringList titles = f.titles();
    ASSERT_GE(titles.size(), 5);
    EXPECT_EQ(titles.mid(0, 3), (QStringList{QStringLiteral("Calendar"), QStringLiteral("Calendar Notes"), QStringLiteral("Calendar Notes")}));
    EXPECT_EQ(f.launcher->results().at(1).id, QStringLiteral("page.cal"));
    EXPECT_EQ(f.launcher->results().at(3).section, LauncherSection::emoji);
    EXPECT_EQ(titles.last(), QStringLiteral("Search the web for “calendar”"));

    // A sum is answered first; one character shows no emoji rows.
    f.launcher->setQuery(QStringLiteral("2+3*4"));
    EXPECT_EQ(f.launcher->results().first().section, LauncherSection::calculator);
    EXPECT_EQ(f.launcher->results().first().title, QStringLiteral("14"));
    f.launcher->setQuery(QStringLiteral("c"));
    for (const LauncherResult& result : f.launcher->results())
        EXPECT_NE(result.section, LauncherSection::emoji);

    // An emptied query lists nothing and offers suggestions (none yet: nothing was used).
    f.launcher->setQuery(QString());
    EXPECT_TRUE(f.launcher->results().isEmpty());
    EXPECT_TRUE(f.launcher->suggestions().isEmpty());
}

// An application installed or removed while the program runs is found (or gone) within seconds, shown
// or not, also in an applications folder made only after the watch began.
TEST(LauncherControllerTest, TheIndexFollowsApplicationsInstalledOrRemovedWhileRunning) {
    Fixture f({app(QStringLiteral("Calendar"))});
    f.open();
    f.launcher->hide();
    const QString root = testing::temporaryFolder();
    const QString system = root + QStringLiteral("/share/applications");
    const QString own = root + QStringLiteral("/home/.local/share/applications");
    ASSERT_TRUE(QDir().mkpath(system));
    f.launcher->watchApplicationFolders({own, system}, std::chrono::milliseconds(50));
    const auto found = [&f](const QString& name) {
        f.launcher->show();
        f.launcher->setQuery(name);
        const bool listed = f.titles().contains(name);
        f.launcher->hide();
        return listed;
    };
    const auto install = [&f](const QString& folder, const QString& name) {
        f.endWorkers();
        f.index.append(LauncherEntry(app(name), {}));
        QFile entry(folder + QStringLiteral("/") + name.toLower() + QStringLiteral(".desktop"));
        return entry.open(QIODevice::WriteOnly) && entry.write("[Desktop Entry]\nType=Application\n") > 0;
    };

    EXPECT_FALSE(found(QStringLiteral("Zebrafinch")));
    ASSERT_TRUE(install(system, QStringLiteral("Zebrafinch")));
    EXPECT_TRUE(testing::waitUntil([&] { return found(QStringLiteral("Zebrafinch")); }, 5000)) << "the installed application was not found";

    f.endWorkers();
    f.index.removeLast();
    ASSERT_TRUE(QFile::remove(system + QStringLiteral("/zebrafinch.desktop")));
    EXPECT_TRUE(testing::waitUntil([&] { return !found(QStringLiteral("Zebrafinch")); }, 5000)) << "the removed application stayed";

    ASSERT_TRUE(QDir().mkpath(own));
    ASSERT_TRUE(testing::waitUntil([&] { return !f.launcher->isIndexing(); }, 5000));
    QTest::qWait(200);
    ASSERT_TRUE(install(own, QStringLiteral("Owlet")));
    EXPECT_TRUE(testing::waitUntil([&] { return found(QStringLiteral("Owlet")); }, 5000))
        << "an application in a folder made after the watch began was not found";
}

TEST(LauncherControllerTest, UseRanksARowUpAndTheMixedListIsCappedAtFourteen) {
    QList<LauncherResult> rows;
    for (int i = 0; i < 20; ++i)
        rows.append(app(QStringLiteral("Tool %1").arg(i, 2, 10, QLatin1Char('0'))));
    Fixture f(rows);
    f.open();
    f.launcher->setQuery(QStringLiteral("tool"));
    EXPECT_EQ(std::ranges::count_if(f.launcher->results(), [](const LauncherResult& r) { return r.kind == QLatin1String("Application"); }),
              LauncherController::mixedLimit);

    // Used 31 times today, the last tool outranks the equal matches.
    for (int i = 0; i < 31; ++i)
        f.launcher->performAction(rows.last(), 0);
    f.launcher->show();
    f.launcher->setQuery(QStringLiteral("tool"));
    EXPECT_EQ(f.launcher->results().first().id, rows.last().id);
    f.launcher->setQuery(QString());
    ASSERT_FALSE(f.launcher->suggestions().isEmpty());
    EXPECT_EQ(f.launcher->suggestions().first().id, rows.last().id);

    // In the applications category the list is capped at 60, not 14.
    f.launcher->toggleMode(LauncherCategory::applications);
    EXPECT_EQ(f.launcher->results().size(), 20);
}

TEST(LauncherControllerTest, KeysMoveTheSelectionSwitchCategoriesAndStepBack) {
    Fixture f({app(QStringLiteral("Firefox"), true), app(QStringLiteral("Files"))});
    f.open();
    LauncherController& l = *f.launcher;
    l.setQuery(QStringLiteral("fire"));
    const int rows = l.rowCount();
    ASSERT_GE(rows, 3);

    for (int i = 0; i < rows + 2; ++i)
        EXPECT_TRUE(l.handleKey(Qt::Key_Down, {}));
    EXPECT_EQ(l.selection(), rows - 1);
    for (int i = 0; i < rows + 2; ++i)
        l.handleKey(Qt::Key_Up, {});
    EXPECT_EQ(l.selection(), 0);

    // Digits without Ctrl go to the field; Ctrl+1 toggles the category, Ctrl+3 switches straight on.
    EXPECT_FALSE(l.handleKey(Qt::Key_1, {}));
    EXPECT_TRUE(l.handleKey(Qt::Key_1, Qt::ControlModifier));
    EXPECT_EQ(l.mode(), LauncherCategory::applications);
    l.handleKey(Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(l.mode(), LauncherCategory::actions);
    l.handleKey(Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(l.mode(), std::nullopt);

    // Ctrl+K opens the action list; Down stops at the last action; Escape first closes the list.
    l.handleKey(Qt::Key_K, Qt::ControlModifier);
    l.handleKey(Qt::Key_Down, {});
    l.handleKey(Qt::Key_Down, {});
    EXPECT_TRUE(l.showsActions());
    EXPECT_EQ(l.actionSelection(), 1);
    l.handleKey(Qt::Key_Escape, {});
    EXPECT_FALSE(l.showsActions());
    EXPECT_TRUE(l.isShown());

    // Tab on the browser: the query is cleared and its search row stands alone, without actions
    // until something is typed; the typed text is encoded into the address.
    ASSERT_EQ(l.selectedItem()->title, QStringLiteral("Firefox"));
    l.handleKey(Qt::Key_Tab, {});
    ASSERT_EQ(l.results().size(), 1);
    EXPECT_EQ(l.results().first().title, QStringLiteral("Type to search Firefox"));
    EXPECT_TRUE(l.results().first().actions.isEmpty());
    l.handleKey(Qt::Key_Return, {});
    EXPECT_TRUE(l.isShown()) << "a row without actions does nothing";
    l.setQuery(QStringLiteral("cats & dogs"));
    EXPECT_EQ(l.results().first().title, QStringLiteral("Search Firefox for “cats & dogs”"));
    const auto* openIn = std::get_if<LauncherAction::OpenIn>(&l.results().first().actions.first().value);
    ASSERT_NE(openIn, nullptr);
    EXPECT_TRUE(openIn->url.toString(QUrl::FullyEncoded).contains(QStringLiteral("cats%20%26%20dogs")));

    // Backspace on an empty query leaves the scope, then the category, then reaches the field.
    l.setQuery(QString());
    l.handleKey(Qt::Key_Backspace, {});
    EXPECT_EQ(l.inApp(), std::nullopt);
    l.handleKey(Qt::Key_1, Qt::ControlModifier);
    l.setQuery(QStringLiteral("fire"));
    l.handleKey(Qt::Key_Tab, {});
    ASSERT_TRUE(l.inApp());
    l.handleKey(Qt::Key_Backspace, {});
    EXPECT_EQ(l.inApp(), std::nullopt);
    EXPECT_EQ(l.mode(), LauncherCategory::applications);
    EXPECT_TRUE(l.handleKey(Qt::Key_Backspace, {}));
    EXPECT_EQ(l.mode(), std::nullopt);
    EXPECT_FALSE(l.handleKey(Qt::Key_Backspace, {}));

    // Escape with only spaces typed empties the query and keeps the panel; then it hides.
    l.setQuery(QStringLiteral("  "));
    l.handleKey(Qt::Key_Escape, {});
    EXPECT_EQ(l.query(), QString());
    EXPECT_TRUE(l.isShown());
    l.handleKey(Qt::Key_Escape, {});
    EXPECT_FALSE(l.isShown());
}

TEST(LauncherControllerTest, PerformingPicksTheActionClosesThePanelAndHandsUrlsOverAsOneArgument) {
    const LauncherResult firefox = app(QStringLiteral("Firefox"), true);
    Fixture f({firefox});
    f.open();
    LauncherController& l = *f.launcher;

    // An index out of range, negative included, performs the first action.
    for (const int index : {5, -1}) {
        l.show();
        l.performAction(firefox, index);
        EXPECT_FALSE(l.isShown());
    }
    ASSERT_EQ(f.launched.size(), 2);
    EXPECT_EQ(f.launched.first().first, QStringLiteral("/usr/share/applications/firefox.desktop"));
    EXPECT_EQ(l.usage().records().value(firefox.id).value(0), 2.0);

    // Ctrl+Return does the second action.
    l.show();
    l.setQuery(QStringLiteral("firefox"));
    l.handleKey(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(f.revealed, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/firefox.desktop"))});

    // A web search in the browser: the address, with its spaces and "&", is one argument.
    l.show();
    l.setQuery(QStringLiteral("firefox"));
    l.handleKey(Qt::Key_Tab, {});
    l.setQuery(QStringLiteral("a b&c; rm -rf ~"));
    l.handleKey(Qt::Key_Return, {});
    ASSERT_EQ(f.launched.size(), 3);
    ASSERT_EQ(f.launched.last().second.size(), 1);
    EXPECT_EQ(f.launched.last().second.first().query(QUrl::FullyDecoded), QStringLiteral("q=a b&c; rm -rf ~"));

    // The web row and the sum's copy go to the opener and the clipboard.
    l.show();
    l.setQuery(QStringLiteral("2+2"));
    l.handleKey(Qt::Key_Return, {});
    EXPECT_EQ(f.copied, QStringList{QStringLiteral("4")});
}

TEST(LauncherControllerTest, TalvornsOwnEntriesAreSearchedAfterTheIndexAndFollowTheirSwitches) {
    QTemporaryDir scripts;
    ASSERT_TRUE(scripts.isValid());
    {
        QFile file(scripts.filePath(QStringLiteral("backup.sh")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n# @raycast.title Reboot Backup Server\n");
    }
    Fixture f;
    f.scriptsFolder = scripts.path();
    f.make();
    QStringList performed;
    f.launcher->hooks.commands = [] {
        return QList<LauncherCommand>{{QStringLiteral("leftHalf"), QStringLiteral("Left Half"), QStringLiteral("rectangle.lefthalf.filled"),
                                       QStringLiteral("Window"), QStringLiteral("Windows")},
                                      {QStringLiteral("playPause"), QStringLiteral("Play or Pause"), QStringLiteral("playpause"),
                                       QStringLiteral("Media"), QStringLiteral("Media")}};
    };
    f.launcher->hooks.performCommand = [&](const QString& command, const std::optional<LauncherController::Target>&) {
        performed.append(command);
    };
    f.open();
    LauncherController& l = *f.launcher;

    // A command is found by its title and by its one-word label, and Return hands its name back to run.
    l.setQuery(QStringLiteral("window"));
    const auto command = std::ranges::find(l.results(), QStringLiteral("cmd.leftHalf"), &LauncherResult::id);
    ASSERT_NE(command, l.results().cend());
    EXPECT_EQ(command->subtitle, QStringLiteral("Windows"));
    EXPECT_EQ(command->kind, QStringLiteral("Command"));
    l.setQuery(QStringLiteral("play or"));
    ASSERT_FALSE(l.results().isEmpty());
    EXPECT_EQ(l.results().first().id, QStringLiteral("cmd.playPause"));
    l.handleKey(Qt::Key_Return, {});
    EXPECT_EQ(performed, QStringList{QStringLiteral("playPause")});
    EXPECT_FALSE(l.isShown());
    l.show();

    // "reboot" finds Restart… by its extra word and the script by its title; Return on the command
    // hands it to the session's commands, which ask before restarting.
    l.setQuery(QStringLiteral("reboot"));
    QStringList ids;
    for (const LauncherResult& result : l.results())
        ids.append(result.id);
    ASSERT_TRUE(ids.contains(QStringLiteral("sys.restart"))) << ids.join(u' ').toStdString();
    ASSERT_TRUE(ids.contains(QStringLiteral("script.") + scripts.filePath(QStringLiteral("backup.sh"))));
    l.setSelection(static_cast<int>(ids.indexOf(QStringLiteral("sys.restart"))));
    l.handleKey(Qt::Key_Return, {});
    EXPECT_EQ(f.commands, QList<LauncherSystemCommand>{LauncherSystemCommand::restart});
    EXPECT_FALSE(l.isShown());

    l.show();
    l.setQuery(QStringLiteral("reboot backup"));
    ASSERT_FALSE(l.results().isEmpty());
    EXPECT_EQ(l.results().first().kind, QStringLiteral("Script"));
    l.handleKey(Qt::Key_Return, {});
    EXPECT_EQ(f.scriptsRun, QStringList{scripts.filePath(QStringLiteral("backup.sh"))});

    // A page opens its page; the actions category lists pages, commands and scripts.
    l.show();
    l.setQuery(QStringLiteral("keep awake"));
    ASSERT_FALSE(l.results().isEmpty());
    EXPECT_EQ(l.results().first().id, QStringLiteral("page.keepAwake"));
    l.setQuery(QString());
    l.toggleMode(LauncherCategory::actions);
    EXPECT_EQ(l.results().size(), 31 + 2 + 15 + 1);

    // Commands off: no page, command or session-command entry, the script stays; scripts off as well: nothing.
    l.updatePreferences([](LauncherPreferences& p) { p.commands = false; });
    ASSERT_EQ(l.local().size(), 1);
    EXPECT_EQ(l.local().first().result.kind, QStringLiteral("Script"));
    l.updatePreferences([](LauncherPreferences& p) { p.scripts = false; });
    EXPECT_TRUE(l.local().isEmpty());
    EXPECT_TRUE(l.results().isEmpty());
}

TEST(LauncherControllerTest, ClipboardRecordsAndEmojiGoBackToTheWindowThePanelOpenedOver) {
    Fixture f;
    LauncherController& l = *f.launcher;
    std::optional<LauncherController::Target> front = LauncherController::Target{42, 500};
    QList<std::pair<QString, qsizetype>> asked;
    QList<LauncherController::ClipboardRecord> records;
    for (int i = 0; i < 6; ++i)
        records.append({QUuid::createUuid(), QStringLiteral("note %1").arg(i), std::nullopt, QStringLiteral("note %1").arg(i)});
    records[0].copiedFrom = QStringLiteral("Text Editor");
    records[1].text.reset();
    QList<std::pair<QUuid, std::optional<LauncherController::Target>>> pastedRecords;
    QList<std::pair<QString, std::optional<LauncherController::Target>>> typed;
    l.hooks.frontWindow = [&] { return front; };
    l.hooks.clipboardRecords = [&](const QString& trimmed, qsizetype limit) {
        asked.append({trimmed, limit});
        return records;
    };
    l.hooks.pasteClipboardEntry = [&](const QUuid& id, const std::optional<LauncherController::Target>& target) {
        pastedRecords.append({id, target});
    };
    l.hooks.pasteText = [&](const QString& text, const std::optional<LauncherController::Target>& target) {
        typed.append({text, target});
    };
    f.open();
    // The window in front changes once the panel has the focus: the one from the opening counts.
    front = LauncherController::Target{7, 1};

    l.setQuery(QStringLiteral(" note "));
    QList<LauncherResult> clip;
    for (const LauncherResult& result : l.results()) {
        if (result.section == LauncherSection::clipboard)
            clip.append(result);
    }
    ASSERT_EQ(clip.size(), LauncherController::clipboardMixedLimit) << "at most four without a category";
    EXPECT_EQ(asked.last(), (std::pair<QString, qsizetype>{QStringLiteral("note"), 4}));
    EXPECT_EQ(clip.at(0).subtitle, QStringLiteral("Copied from Text Editor"));
    EXPECT_EQ(clip.at(2).subtitle, std::nullopt);
    EXPECT_EQ(clip.at(0).actions.size(), 2) << "a text record can also be copied";
    EXPECT_EQ(clip.at(1).actions.size(), 1) << "a picture has only its paste";
    EXPECT_EQ(clip.at(0).id, QStringLiteral("clip.") + records[0].id.toString(QUuid::WithoutBraces));

    l.performAction(clip.at(0), 0);
    ASSERT_EQ(pastedRecords.size(), 1);
    EXPECT_EQ(pastedRecords.first().first, records[0].id);
    EXPECT_EQ(pastedRecords.first().second, (LauncherController::Target{42, 500}));

    // The clipboard category lists up to forty, also for an empty query; switched off, none are listed.
    l.show();
    l.toggleMode(LauncherCategory::clipboard);
    EXPECT_EQ(l.results().size(), 6);
    EXPECT_EQ(asked.last().second, LauncherController::clipboardModeLimit);
    l.clearMode();
    l.updatePreferences([](LauncherPreferences& p) { p.clipboard = false; });
    l.setQuery(QStringLiteral("note"));
    EXPECT_TRUE(std::ranges::none_of(l.results(), [](const LauncherResult& r) { return r.section == LauncherSection::clipboard; }));

    // An emoji is typed into that window; its second action copies it.
    l.setQuery(QStringLiteral("star"));
    const auto star = std::ranges::find_if(l.results(), [](const LauncherResult& r) { return r.section == LauncherSection::emoji; });
    ASSERT_NE(star, l.results().end());
    const QString emoji = star->icon.text;
    l.performAction(*star, 0);
    ASSERT_EQ(typed.size(), 1);
    EXPECT_EQ(typed.first().first, emoji);
    EXPECT_EQ(typed.first().second, (LauncherController::Target{7, 1})) << "the second opening's window";
    l.performAction(*star, 1);
    EXPECT_EQ(f.copied, QStringList{emoji});
}

TEST(LauncherControllerTest, QuitRowsAndWindowRowsComeFromWhatWasOpenWhenThePanelOpened) {
    Fixture f;
    LauncherController& l = *f.launcher;
    QList<LauncherController::Window> windows;
    for (int i = 0; i < 20; ++i)
        windows.append({quint32(100 + i), 7, QStringLiteral("Report %1.txt").arg(i), QStringLiteral("Text Editor")});
    windows.prepend({99, 8, QStringLiteral("  \n "), QStringLiteral("Terminal")});
    QList<LauncherController::RunningApplication> running{{7, QStringLiteral("Text Editor"), 10.0},
                                                          {8, QStringLiteral("Terminal"), 20.0},
                                                          {9, QString(), 30.0}};
    int windowReads = 0;
    QList<quint32> activated;
    QList<qint64> quit;
    QList<std::pair<qint64, std::optional<double>>> forced;
    l.hooks.windows = [&] {
        ++windowReads;
        return windows;
    };
    l.hooks.runningApplications = [&] { return running; };
    l.hooks.activateWindow = [&](quint32 window) { activated.append(window); };
    l.hooks.quitApplication = [&](qint64 pid) { quit.append(pid); };
    l.hooks.forceQuitApplication = [&](qint64 pid, std::optional<double> startedAt) { forced.append({pid, startedAt}); };
    f.open();

    const auto section = [&](LauncherSection wanted) {
        QList<LauncherResult> rows;
        for (const LauncherResult& result : l.results()) {
            if (result.section == wanted)
                rows.append(result);
        }
        return rows;
    };
    // Twenty matching windows give four rows, in window order; an empty title reads "Untitled window".
    l.setQuery(QStringLiteral("report"));
    l.setQuery(QStringLiteral("repor"));
    EXPECT_EQ(windowReads, 1) << "windows are read once per opening, not per key";
    const QList<LauncherResult> shown = section(LauncherSection::windows);
    ASSERT_EQ(shown.size(), LauncherController::windowLimit);
    EXPECT_EQ(shown.first().title, QStringLiteral("Report 0.txt · Text Editor"));
    l.setQuery(QStringLiteral("untitled"));
    ASSERT_EQ(section(LauncherSection::windows).size(), 1);
    EXPECT_EQ(section(LauncherSection::windows).first().title, QStringLiteral("Untitled window · Terminal"));
    l.performAction(section(LauncherSection::windows).first(), 0);
    EXPECT_EQ(activated, QList<quint32>{99});

    // Quit rows: the prefix decides the first action; "killall" and a bare "quit" match no prefix.
    struct Case {
        const char* typed;
        QStringList titles;
    };
    const Case cases[] = {
        {"quit te", {QStringLiteral("Quit Text Editor"), QStringLiteral("Quit Terminal")}},
        {"Force Quit TERM", {QStringLiteral("Force Quit Terminal")}},
        {"kill ", {}},
        // An application without a name matches no typed name.
        {"kill a", {QStringLiteral("Force Quit Terminal")}},
        {"quit ", {}},
        {"killall", {}},
        {"quit  ", {}},
    };
    for (const Case& c : cases) {
        l.show();
        l.setQuery(QString::fromUtf8(c.typed));
        QStringList titles;
        for (const LauncherResult& row : section(LauncherSection::running))
            titles.append(row.title);
        EXPECT_EQ(titles, c.titles) << c.typed;
    }
    l.show();
    l.setQuery(QStringLiteral("force quit term"));
    const LauncherResult terminal = section(LauncherSection::running).first();
    l.performAction(terminal, 0);
    l.performAction(terminal, 1);
    EXPECT_EQ(forced, (QList<std::pair<qint64, std::optional<double>>>{{8, 20.0}})) << "the row's own process start";
    EXPECT_EQ(quit, QList<qint64>{8});
}

TEST(LauncherControllerTest, SnippetsAreEntriesOfTheirTitleAndCollectionAndGoToTheWindowThePanelOpenedOver) {
    Fixture f;
    LauncherController& l = *f.launcher;
    QList<LauncherController::Snippet> snippets;
    for (int i = 0; i < 501; ++i)
        snippets.append({QUuid::createUuid(), QStringLiteral("Reply %1").arg(i), QStringLiteral("text"), QString()});
    snippets[0] = {snippets[0].id, QStringLiteral("Signature"), QStringLiteral("Best wishes,\nAnna"), QStringLiteral("Mail")};
    QList<std::pair<QUuid, std::optional<LauncherController::Target>>> used;
    l.hooks.snippets = [&] { return snippets; };
    l.hooks.useSnippet = [&](const QUuid& id, const std::optional<LauncherController::Target>& target) { used.append({id, target}); };
    l.hooks.frontWindow = [] { return std::optional(LauncherController::Target{42, 500}); };
    f.open();

    EXPECT_EQ(std::ranges::count_if(l.local(), [](const LauncherEntry& e) { return e.result.kind == QLatin1String("Snippet"); }),
              LauncherController::snippetLimit)
        << "the 501st snippet gets no entry";
    // Found by its collection too; the two lines of its text are one subtitle.
    l.setQuery(QStringLiteral("mail"));
    const auto signature = std::ranges::find(l.results(), QStringLiteral("Signature"), &LauncherResult::title);
    ASSERT_NE(signature, l.results().end());
    EXPECT_EQ(signature->subtitle, QStringLiteral("Best wishes, Anna"));
    l.performAction(*signature, 0);
    ASSERT_EQ(used.size(), 1);
    EXPECT_EQ(used.first().first, snippets[0].id);
    EXPECT_EQ(used.first().second, (LauncherController::Target{42, 500}));
}

TEST(LauncherControllerTest, TheWarmUpBuildsTheIndexOnlyAfterItsDelay) {
    Fixture f({app(QStringLiteral("Calendar"))});
    f.launcher->warmUp();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.launcher->isIndexing()) << "start-up is never made to share the machine with the scan";
    EXPECT_EQ(f.launcher->appCount(), 0);

    Fixture soon({app(QStringLiteral("Calendar"))});
    soon.launcher->warmUp(std::chrono::milliseconds(0));
    EXPECT_TRUE(testing::waitUntil([&] { return soon.launcher->appCount() == 1 && !soon.launcher->isIndexing(); }, 5000))
        << "the warm-up never built the index";
    EXPECT_NE(soon.indexThread, QThread::currentThreadId());
}

TEST(LauncherControllerTest, FilesAreSearchedOnceTypingPausesAndArriveBelowTheQuickRowsKeepingTheSelection) {
    Fixture f({app(QStringLiteral("Reporter")), app(QStringLiteral("Report Viewer"))});
    f.open();
    const auto asked = [&] {
        const std::scoped_lock lock(f.fileSearches->mutex);
        return f.fileSearches->asked;
    };
    // Keys typed within the pause search only the text the user stopped at.
    for (const char* typed : {"r", "re", "rep", "repo"})
        f.launcher->setQuery(QString::fromLatin1(typed));
    f.launcher->setSelection(1);
    const QString selected = f.launcher->selectedItem()->id;
    ASSERT_TRUE(f.launcher->isSearching());
    ASSERT_TRUE(testing::waitUntil([&] { return !f.launcher->isSearching(); }, 5000)) << "the file search never answered";
    EXPECT_EQ(asked(), QStringList{QStringLiteral("repo/8")});
    const auto files = std::ranges::find(f.launcher->results(), QStringLiteral("file./home/u/repo.txt"), &LauncherResult::id);
    ASSERT_NE(files, f.launcher->results().cend());
    EXPECT_EQ(files->subtitle, QStringLiteral("~"));
    EXPECT_EQ(f.launcher->results().last().kind, QStringLiteral("Web")) << "the web row stays last";
    EXPECT_EQ(f.launcher->selectedItem()->id, selected) << "the selection stays on the row the user chose";

    // One letter searches nothing; the files category lists recent files for an empty text, up to 30.
    f.launcher->setQuery(QStringLiteral("x"));
    EXPECT_FALSE(f.launcher->isSearching());
    f.launcher->setQuery(QString());
    f.launcher->toggleMode(LauncherCategory::files);
    ASSERT_TRUE(testing::waitUntil([&] { return !f.launcher->isSearching(); }, 5000));
    EXPECT_EQ(asked().last(), QStringLiteral("/30"));
    EXPECT_EQ(f.launcher->results().size(), 1);

    // An answer for a text the user has since changed is dropped; the files switch stops the search.
    f.launcher->clearMode();
    f.launcher->setQuery(QStringLiteral("old"));
    ASSERT_TRUE(testing::waitUntil([&] { return asked().contains(QStringLiteral("old/8")); }, 5000)) << "no search for “old”";
    f.launcher->setQuery(QStringLiteral("older"));
    ASSERT_TRUE(testing::waitUntil([&] { return !f.launcher->isSearching(); }, 5000));
    for (const LauncherResult& row : f.launcher->results())
        EXPECT_NE(row.id, QStringLiteral("file./home/u/old.txt"));
    f.launcher->updatePreferences([](LauncherPreferences& p) {
        p.files = false;
        p.dictionary = false;
    });
    f.launcher->setQuery(QStringLiteral("newer"));
    EXPECT_FALSE(f.launcher->isSearching());
}

TEST(LauncherControllerTest, AFileArrivingAboveTheWebSearchTakesTheUntouchedSelectionAndEnterOpensIt) {
    Fixture f;
    f.open();
    f.launcher->updatePreferences([](LauncherPreferences& p) { p.dictionary = false; });
    f.launcher->setQuery(QStringLiteral("wombatno"));
    ASSERT_EQ(f.launcher->selectedItem()->kind, QStringLiteral("Web")) << "before the files, the web search is the only row";
    ASSERT_TRUE(testing::waitUntil([&] { return !f.launcher->isSearching(); }, 5000)) << "the file search never answered";
    const QString file = QStringLiteral("/home/u/wombatno.txt");
    ASSERT_EQ(f.launcher->results().first().id, QStringLiteral("file.") + file);
    EXPECT_EQ(f.launcher->selection(), 0) << "the highlight is on the top row the field completes to";

    EXPECT_TRUE(f.launcher->handleKey(Qt::Key_Return, Qt::NoModifier));
    EXPECT_EQ(f.opened, QList<QUrl>{QUrl::fromLocalFile(file)}) << "Return opens the file and no web address";

    // Chosen by the user (the web search is the last row, whether or not the files came yet), the
    // selection stays there when they arrive. A Down key is no such choice while the web search is
    // the only row, and whether the files came first depends on how busy the machine is.
    f.launcher->show();
    f.opened.clear();
    f.launcher->setQuery(QStringLiteral("wombatnot"));
    f.launcher->setSelection(int(f.launcher->results().size()) - 1);
    ASSERT_EQ(f.launcher->selectedItem()->kind, QStringLiteral("Web"));
    ASSERT_TRUE(testing::waitUntil([&] { return !f.launcher->isSearching(); }, 5000)) << "the file search never answered";
    EXPECT_EQ(f.launcher->selectedItem()->kind, QStringLiteral("Web"));
}

TEST(LauncherControllerTest, EnterWhileTheFilesAreDueWaitsForThemAndNeverSendsTheTextToTheWeb) {
    Fixture f;
    f.open();
    f.launcher->updatePreferences([](LauncherPreferences& p) { p.dictionary = false; });
    const QString file = QStringLiteral("/home/u/wombatnotes.txt");
    // Return as the last key comes (before the pause that starts the search) and while the search runs.
    for (const int searchMilliseconds : {0, 60}) {
        SCOPED_TRACE(searchMilliseconds);
        f.fileSearches->milliseconds = searchMilliseconds;
        f.opened.clear();
        f.launcher->show();
        for (const char* typed : {"w", "wo", "wom", "womb", "wombatnotes"})
            f.launcher->setQuery(QString::fromLatin1(typed));
        ASSERT_EQ(f.launcher->selectedItem()->kind, QStringLiteral("Web")) << "before the files, the web search is the only row";
        QElapsedTimer held;
        held.start();
        EXPECT_TRUE(f.launcher->handleKey(Qt::Key_Return, Qt::NoModifier));
        EXPECT_TRUE(f.opened.isEmpty()) << "nothing is opened while the files are due";
        ASSERT_TRUE(testing::waitUntil([&] { return !f.opened.isEmpty(); }, 5000)) << "the held Return never opened anything";
        EXPECT_EQ(f.opened, QList<QUrl>{QUrl::fromLocalFile(file)}) << "Return opens the file and no web address";
        EXPECT_LT(held.elapsed(), 2000) << "the pause before the search is not waited out";
        EXPECT_FALSE(f.launcher->isShown());
    }

    // Files slower than the wait: Return sends nothing to the web and the panel stays, where the file
    // shows up on top when it comes.
    f.fileSearches->milliseconds = 2500;
    f.opened.clear();
    f.launcher->show();
    f.launcher->setQuery(QStringLiteral("quokkaplan"));
    EXPECT_TRUE(f.launcher->handleKey(Qt::Key_Return, Qt::NoModifier));
    QTest::qWait(int(LauncherController::heldEnterLimit.count()) + 300);
    EXPECT_TRUE(f.opened.isEmpty());
    EXPECT_TRUE(f.launcher->isShown());
    ASSERT_TRUE(testing::waitUntil([&] { return !f.launcher->isSearching(); }, 5000)) << "the file search never answered";
    EXPECT_TRUE(f.opened.isEmpty()) << "a Return dropped after its wait is not carried out later";
    EXPECT_EQ(f.launcher->selectedItem()->id, QStringLiteral("file./home/u/quokkaplan.txt"));
    EXPECT_TRUE(f.launcher->handleKey(Qt::Key_Return, Qt::NoModifier));
    EXPECT_EQ(f.opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/u/quokkaplan.txt"))});

    // Up on the only row chooses nothing: the file still takes the top row and Return opens it.
    f.fileSearches->milliseconds = 0;
    f.opened.clear();
    f.launcher->show();
    f.launcher->setQuery(QStringLiteral("wombatplan"));
    EXPECT_TRUE(f.launcher->handleKey(Qt::Key_Up, Qt::NoModifier));
    EXPECT_TRUE(f.launcher->handleKey(Qt::Key_Down, Qt::NoModifier));
    ASSERT_TRUE(testing::waitUntil([&] { return !f.launcher->isSearching(); }, 5000)) << "the file search never answered";
    EXPECT_TRUE(f.launcher->handleKey(Qt::Key_Return, Qt::NoModifier));
    EXPECT_EQ(f.opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/u/wombatplan.txt"))});
}

TEST(LauncherControllerTest, AnActionThatFailsAfterThePanelClosedOpensItAgainWithTheReason) {
    Fixture f;
    f.open();
    f.launcher->setQuery(QStringLiteral("report"));
    f.launcher->hide();
    const QString reason = QStringLiteral("Could not open ~/report.txt. The file is no longer there.");
    f.launcher->showFailure(reason);
    EXPECT_TRUE(f.launcher->isShown());
    EXPECT_EQ(f.launcher->failure(), reason);
    // The next key typed is a new search.
    f.launcher->setQuery(QStringLiteral("r"));
    EXPECT_FALSE(f.launcher->failure());
    f.launcher->showFailure(reason);
    f.launcher->hide();
    EXPECT_FALSE(f.launcher->failure());
}

TEST(LauncherControllerTest, ARowArrivingLaterNeverTakesTheTopRowOfTheListShown) {
    Fixture f({app(QStringLiteral("Wombat"))});
    const QUuid record = QUuid::createUuid();
    f.launcher->hooks.clipboardRecords = [&](const QString&, qsizetype) {
        return QList<LauncherController::ClipboardRecord>{{record, QStringLiteral("wombat feeding times"), std::nullopt,
                                                           QStringLiteral("wombat feeding times")}};
    };
    QList<QUuid> pasted;
    f.launcher->hooks.pasteClipboardEntry = [&](const QUuid& id, const std::optional<LauncherController::Target>&) { pasted.append(id); };
    // The index is still being built when the text is typed: the clipboard record is the top row shown.
    f.launcher->show();
    f.launcher->setQuery(QStringLiteral("wombat"));
    ASSERT_TRUE(f.launcher->isIndexing());
    ASSERT_EQ(f.launcher->results().first().id, QStringLiteral("clip.") + record.toString(QUuid::WithoutBraces));
    ASSERT_TRUE(testing::waitUntil([&] { return !f.launcher->isIndexing() && !f.launcher->isSearching(); }, 5000));
    ASSERT_TRUE(f.titles().contains(QStringLiteral("Wombat"))) << "the application came with the index";
    EXPECT_EQ(f.launcher->results().first().id, QStringLiteral("clip.") + record.toString(QUuid::WithoutBraces));
    EXPECT_TRUE(f.launcher->handleKey(Qt::Key_Return, Qt::NoModifier));
    EXPECT_EQ(pasted, QList<QUuid>{record});
    EXPECT_TRUE(f.launched.isEmpty()) << "the application that came later is not started";
}

TEST(LauncherControllerTest, OfflineTheCurrencyAnswerSaysTheRatesAreUnavailableAndFetchesOnce) {
    // A feed that answers every request with an error, as a proxy does while the network is down.
    QTcpServer dropping;
    ASSERT_TRUE(dropping.listen(QHostAddress::LocalHost));
    int fetches = 0;
    QObject::connect(&dropping, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = dropping.nextPendingConnection()) {
            ++fetches;
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
        }
    });
    Fixture f;
    const auto rates = std::make_shared<LauncherRates>(
        f.defaults, QUrl(QStringLiteral("http://127.0.0.1:%1/eurofxref-daily.xml").arg(dropping.serverPort())));
    f.launcher->setRates(rates);
    f.open();
    f.launcher->updatePreferences([](LauncherPreferences& p) {
        p.files = false;
        p.dictionary = false;
    });
    QElapsedTimer typed;
    typed.start();
    f.launcher->setQuery(QStringLiteral("100 usd to czk"));
    ASSERT_EQ(f.launcher->results().first().title, QStringLiteral("Getting today's exchange rates…"));
    ASSERT_TRUE(testing::waitUntil([&] { return f.launcher->results().first().title == QLatin1String("Rates unavailable"); }, 10'000))
        << "the answer still reads " << f.launcher->results().first().title.toStdString() << " after 10 s";
    EXPECT_LT(typed.elapsed(), 10'000);
    const QString reason = f.launcher->results().first().subtitle.value_or(QString());
    EXPECT_TRUE(reason.startsWith(QStringLiteral("The exchange rates could not be fetched: "))) << reason.toStdString();
    EXPECT_TRUE(f.launcher->results().first().actions.isEmpty());

    // Every keystroke builds the answer again; within the minute none of them fetches.
    for (const char* text : {"100 usd to czk ", "100 usd to cz", "100 usd to czk"})
        f.launcher->setQuery(QString::fromLatin1(text));
    EXPECT_FALSE(rates->loading()) << "a keystroke started another fetch";
    EXPECT_EQ(f.launcher->results().first().title, QStringLiteral("Rates unavailable"));
    EXPECT_EQ(fetches, 1);
}

TEST(LauncherControllerTest, ADefinitionIsLookedUpForOneWordOfThreeLettersOrMoreBesideTheFiles) {
    Fixture f;
    f.open();
    const auto settle = [&](const char* typed, std::optional<LauncherCategory> mode = std::nullopt) {
        f.launcher->clearMode();
        f.launcher->setQuery(QString());
        if (mode)
            f.launcher->toggleMode(*mode);
        f.launcher->setQuery(QString::fromUtf8(typed));
        if (!testing::waitUntil([&] { return !f.launcher->isSearching(); }, 5000))
            ADD_FAILURE() << "the slow search for “" << typed << "” never ended";
        const std::scoped_lock lock(f.fileSearches->mutex);
        return std::pair{f.fileSearches->asked.size(), f.fileSearches->defined};
    };
    const auto has = [&](const QString& id) {
        return std::ranges::find(f.launcher->results(), id, &LauncherResult::id) != f.launcher->results().cend();
    };

    // A word of three letters gets both sources; the definition comes after the files, before the web row.
    const QStringList defined = settle("ink").second;
    EXPECT_EQ(defined, QStringList{QStringLiteral("ink")});
    const auto definition = std::ranges::find(f.launcher->results(), QStringLiteral("define.ink"), &LauncherResult::id);
    ASSERT_NE(definition, f.launcher->results().cend());
    // No dictionary application here: the row offers what Enter does, a copy of the definition.
    EXPECT_EQ(*definition, LauncherController::definitionRow(QStringLiteral("ink"), QStringLiteral("n. the meaning of ink"), false));
    ASSERT_EQ(definition->actions.size(), 1);
    EXPECT_EQ(definition->actions.first().title(), QStringLiteral("Copy"));
    EXPECT_EQ(definition->section, LauncherSection::definition);
    EXPECT_TRUE(has(QStringLiteral("file./home/u/ink.txt")));
    EXPECT_LT(definition - f.launcher->results().cbegin(), f.launcher->results().size() - 1);
    EXPECT_EQ(f.launcher->results().last().kind, QStringLiteral("Web"));

    // Two letters, two words, a category or the switch off: files at most, no lookup.
    struct Case {
        const char* typed;
        std::optional<LauncherCategory> mode;
        bool dictionary;
        qsizetype moreFileSearches;
    };
    for (const Case& c : {Case{"in", {}, true, 1}, Case{"ice cream", {}, true, 1}, Case{"ink", LauncherCategory::applications, true, 0},
                          Case{"ink", LauncherCategory::files, true, 1}, Case{"inks", {}, false, 1}}) {
        f.launcher->updatePreferences([&](LauncherPreferences& p) { p.dictionary = c.dictionary; });
        const qsizetype before = settle("").first;
        const auto [after, words] = settle(c.typed, c.mode);
        EXPECT_EQ(words, defined) << c.typed << " was looked up";
        EXPECT_EQ(after - before, c.moreFileSearches) << c.typed;
    }
    f.launcher->updatePreferences([](LauncherPreferences& p) { p.dictionary = true; });

    // A word without a definition adds no row.
    settle("zzz");
    EXPECT_FALSE(has(QStringLiteral("define.zzz")));

    // Enter hands the word and what was found to the dictionary application's opener; Ctrl+Enter copies.
    QStringList lookedUp;
    f.launcher->hooks.lookUpWord = [&](const QString& word, const QString& text) { lookedUp.append(word + u'=' + text); };
    const LauncherResult row = LauncherController::definitionRow(QStringLiteral("ink"), QStringLiteral("n. a fluid"));
    f.launcher->performAction(row, 0);
    EXPECT_EQ(lookedUp, QStringList{QStringLiteral("ink=n. a fluid")});
    EXPECT_TRUE(f.copied.isEmpty());
    f.launcher->performAction(row, 1);
    EXPECT_EQ(f.copied, QStringList{QStringLiteral("n. a fluid")});
}

TEST(LauncherControllerTest, HotKeysFollowTheSettingsTheRecorderAndConflicts) {
    Fixture f;
    LauncherController& l = *f.launcher;
    const KeyboardShortcut space{49, QStringLiteral("Space"), ShortcutModifiers(ShortcutModifiers::option | ShortcutModifiers::control)};
    const KeyboardShortcut e{14, QStringLiteral("E"), ShortcutModifiers(ShortcutModifiers::option | ShortcutModifiers::control)};
    int changes = 0;
    l.onShortcutConfigurationChanged = [&] { ++changes; };

    l.applyShortcutContext(false, false);
    l.setShortcut(space);
    l.setEmojiShortcut(e);
    EXPECT_EQ(l.shortcutState(), GlobalHotKeyRegistrationState::active);
    EXPECT_EQ(l.emojiShortcutState(), GlobalHotKeyRegistrationState::active);
    EXPECT_EQ(changes, 2);
    ASSERT_TRUE(f.defaults->value(preferencesKey));

    // The same shortcut again neither saves nor registers.
    const int applies = f.registry->applies;
    l.setShortcut(space);
    EXPECT_EQ(f.registry->applies, applies);
    EXPECT_EQ(changes, 2);

    // The open key toggles; the emoji key switches to emoji with an empty query and keeps the panel.
    f.registry->callback(QStringLiteral("open"));
    EXPECT_TRUE(l.isShown());
    l.setQuery(QStringLiteral("x"));
    f.registry->callback(QStringLiteral("emoji"));
    EXPECT_TRUE(l.isShown());
    EXPECT_EQ(l.mode(), LauncherCategory::emoji);
    EXPECT_EQ(l.query(), QString());
    EXPECT_FALSE(l.results().isEmpty());
    f.registry->callback(QStringLiteral("open"));
    EXPECT_FALSE(l.isShown());

    // Emoji rows off: the emoji key is given up.
    l.updatePreferences([](LauncherPreferences& p) { p.emoji = false; });
    EXPECT_FALSE(f.registry->registered.contains(QStringLiteral("emoji")));
    EXPECT_EQ(l.emojiShortcutState(), GlobalHotKeyRegistrationState::inactive);

    // A recorder open: nothing held. A clash inside the program shows as conflict though granted.
    l.applyShortcutContext(true, false);
    EXPECT_TRUE(f.registry->registered.isEmpty());
    EXPECT_EQ(l.shortcutState(), GlobalHotKeyRegistrationState::inactive);
    l.applyShortcutContext(false, true);
    EXPECT_TRUE(f.registry->registered.contains(QStringLiteral("open")));
    EXPECT_EQ(l.shortcutState(), GlobalHotKeyRegistrationState::conflict);

    // What was saved comes back in a new launcher.
    f.make();
    EXPECT_EQ(f.launcher->preferences().shortcut, space);
    EXPECT_FALSE(f.launcher->preferences().emoji);
}

TEST(LauncherControllerTest, UnreadableSettingsOpenWithTheDefaultsAndStayStoredUntilAChange) {
    Fixture f;
    ASSERT_TRUE(f.defaults->setValue(preferencesKey, QByteArray("{not json")));
    f.make();
    EXPECT_EQ(f.launcher->preferences(), LauncherPreferences());
    EXPECT_EQ(f.defaults->value(preferencesKey)->toByteArray(), QByteArray("{not json"));
    f.launcher->updatePreferences([](LauncherPreferences& p) { p.web = false; });
    EXPECT_FALSE(LauncherPreferences::fromJson(f.defaults->value(preferencesKey)->toByteArray())->web);
}

} // namespace
} // namespace talvorn
