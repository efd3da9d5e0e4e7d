/*
 * Drives the launcher panel: it holds the query, the mode and the selection, builds the rows and
 * carries out what is chosen. A change of text or mode leads to updateResults, which ranks the
 * entries at hand at once and starts a delayed background search for files and definitions.
 * Background answers come back to this object's thread carrying a generation number, and are
 * dropped when a newer request has replaced theirs. Later rows go through refreshKeepingChoice, so
 * the list can grow without losing the user's place. Actions leave through hooks, most of which
 * may be unset.
 */
#include "TALVORN/launcher/search/LauncherController.h"

#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/launcher/search/EmojiCatalog.h"
#include "TALVORN/launcher/search/LauncherAnswers.h"
#include "TALVORN/launcher/search/LauncherCatalogue.h"
#include "TALVORN/launcher/search/LauncherQuicklinks.h"
#include "platform/defaults/Defaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <utility>

namespace talvorn {

namespace {

// Joins several lambdas into one visitor. A lambda for the exact type is preferred to a generic
// one, so a generic lambda can serve as the fallback.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

// Emoji rows paste the emoji into the window the launcher opened over, or copy it.
QList<LauncherResult> emojiRows(const QString& folded, int limit) {
    QList<LauncherResult> rows;
    for (const EmojiCatalog::Entry& entry : EmojiCatalog::search(folded, limit)) {
        LauncherResult row;
        row.id = QStringLiteral("emoji.") + entry.emoji;
        row.title = entry.name;
        row.section = LauncherSection::emoji;
        row.icon = {LauncherResult::Icon::Kind::emoji, entry.emoji};
        // Enter takes the first action and pastes; Ctrl+Enter takes the second and copies.
        row.actions = {LauncherAction{LauncherAction::Paste{entry.emoji}}, LauncherAction{LauncherAction::Copy{entry.emoji}}};
        row.kind = QStringLiteral("Emoji");
        row.category = LauncherCategory::emoji;
        rows.append(std::move(row));
    }
    return rows;
}

// Such a file stands for an application to be launched, not for a document to be opened;
// performAction makes that choice with this test.
bool isDesktopEntry(const QUrl& url) {
    return url.isLocalFile() && url.toLocalFile().endsWith(QStringLiteral(".desktop"));
}

} // namespace

// The registry is moved out of the dependencies before the rest is stored, so it has to be reached
// through m_registry from then on. No shortcut is registered and no index built here; that waits
// for later calls.
LauncherController::LauncherController(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      m_defaults(dependencies.defaults),
      m_registry(std::move(dependencies.registry)),
      m_dependencies(std::move(dependencies)),
      m_usage(m_defaults) {
    m_slowTimer = new QTimer(this);
    m_slowTimer->setSingleShot(true);
    // Keys typed within this pause cancel the search before it starts: only the text the user
    // stopped at is searched.
    m_slowTimer->setInterval(std::chrono::milliseconds(170));
    connect(m_slowTimer, &QTimer::timeout, this, &LauncherController::runSlowSearch);
    m_heldEnterTimer = new QTimer(this);
    m_heldEnterTimer->setSingleShot(true);
    m_heldEnterTimer->setInterval(heldEnterLimit);
    // The wait ran out without an answer, so the held Enter is let go without acting.
    connect(m_heldEnterTimer, &QTimer::timeout, this, [this] { releaseHeldEnter(false); });
    // Unreadable settings open the launcher with the defaults; what is stored stays until a change.
    if (const std::optional<QVariant> stored = m_defaults->value(QString::fromLatin1(LauncherPreferences::defaultsKey))) {
        if (auto decoded = LauncherPreferences::fromJson(stored->toByteArray()))
            m_preferences = std::move(*decoded);
    }
    // The registry keeps this callback and could call it when the controller is gone, so it holds
    // a guarded pointer and not a plain one.
    QPointer<LauncherController> self(this);
    m_registry->setOnShortcut([self](const QString& action) {
        if (!self)
            return;
        if (action == QLatin1String("emoji"))
            self->showEmoji();
        else if (self->m_isShown)
            self->hide();
        else
            self->show();
    });
}

// Releases the shortcuts, which would otherwise stay taken with nobody to answer them.
LauncherController::~LauncherController() {
    m_registry->unregisterAll();
}

// Seconds since the epoch, with fractions. Usage ranking and the age of the index both read the
// time here, so a clock passed in through the dependencies governs them together.
double LauncherController::now() const {
    return m_dependencies.now ? m_dependencies.now()
                              : static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// Setting the same text again changes nothing, not even the selection. New text drops a waiting
// Enter and an old failure message, as both belonged to the text before.
void LauncherController::setQuery(const QString& query) {
    if (query == m_query)
        return;
    m_heldEnter.reset();
    m_failure.reset();
    m_query = query;
    emit queryChanged();
    updateResults();
}

// Marks the row as chosen by the user even when it is the one already selected; from then on
// refreshKeepingChoice follows that row instead of the top one. The next updateResults takes the
// mark away.
void LauncherController::setSelection(int selection) {
    m_heldEnter.reset();
    m_selectionChosen = true;
    if (selection == m_selection)
        return;
    m_selection = selection;
    emit selectionChanged();
}

// The index counts within the selected row's actions. Both values share the selectionChanged
// signal with the row selection.
void LauncherController::setActions(bool shows, int selection) {
    if (shows == m_showsActions && selection == m_actionSelection)
        return;
    m_showsActions = shows;
    m_actionSelection = selection;
    emit selectionChanged();
}

// The home list and the results are kept apart. Suggestions show only with no text, no mode and no
// search inside an application; code that turns a selection into a row has to go through here to
// get the right list.
const QList<LauncherResult>& LauncherController::visibleRows() const {
    return m_query.isEmpty() && !m_mode && !m_inApp ? m_suggestions : m_results;
}

// Gives back a copy, so the row stays usable after the lists are rebuilt.
std::optional<LauncherResult> LauncherController::selectedItem() const {
    const QList<LauncherResult>& rows = visibleRows();
    if (m_selection < 0 || m_selection >= rows.size())
        return std::nullopt;
    return rows.at(m_selection);
}

// The flag is set before the panel is told and the signal sent, so whoever reacts already sees the
// new state.
void LauncherController::setShown(bool shown) {
    m_isShown = shown;
    if (m_dependencies.showPanel)
        m_dependencies.showPanel(shown);
    emit isShownChanged();
}

void LauncherController::show() {
    if (m_isShown)
        return;
    // The opening does not wait for this: an old index stays in use until the new one arrives and
    // refreshes the open panel.
    if (m_indexed.isEmpty() || !m_indexedAt || now() - *m_indexedAt > staleIndexSeconds)
        refreshIndex();
    // Asked before the panel appears, because afterwards the panel itself may be the front window.
    // Paste, snippet and command actions are later aimed at this window.
    m_target = hooks.frontWindow ? hooks.frontWindow() : std::nullopt;
    // Windows and running applications are fetched at the first query that needs them and then
    // kept; clearing them here makes each opening ask afresh.
    m_windows.reset();
    m_running.reset();
    rebuildLocal();
    // Cleared directly and not through setQuery, which would return early on an already empty text
    // or build a list while the old mode still holds.
    m_query.clear();
    emit queryChanged();
    m_mode.reset();
    m_inApp.reset();
    // The rows are built before the panel is shown, so it does not appear with the last session's
    // list.
    updateResults();
    setShown(true);
}

// Ends what is still waiting, so no late answer acts on a closed panel. The target window is kept,
// since performAction hides the panel first and then uses it.
void LauncherController::hide() {
    if (!m_isShown)
        return;
    m_heldEnter.reset();
    m_heldEnterTimer->stop();
    m_failure.reset();
    cancelSlowSearch();
    setShown(false);
}

// The message is set after show so that it also reaches a panel that is already open. It lasts
// until the text changes or the panel closes.
void LauncherController::showFailure(const QString& message) {
    show();
    m_failure = message;
    emit resultsChanged();
}

void LauncherController::showEmoji() {
    // Opening resets the mode, so the emoji mode has to be set after it.
    if (!m_isShown)
        show();
    m_query.clear();
    emit queryChanged();
    m_mode = LauncherCategory::emoji;
    m_inApp.reset();
    updateResults();
}

// Choosing the active category again returns to the mixed list. Either way the text stays and is
// searched anew in the new mode.
void LauncherController::toggleMode(LauncherCategory category) {
    m_mode = m_mode == category ? std::nullopt : std::optional(category);
    m_inApp.reset();
    updateResults();
}

void LauncherController::clearMode() {
    m_mode.reset();
    m_inApp.reset();
    updateResults();
}

void LauncherController::clearInApp() {
    m_inApp.reset();
    updateResults();
}

// Shortcuts ---------------------------------------------------------------------------------------

QMap<QString, KeyboardShortcut> LauncherController::shortcutAssignments() const {
    QMap<QString, KeyboardShortcut> assignments;
    if (m_preferences.shortcut)
        assignments.insert(QStringLiteral("open"), *m_preferences.shortcut);
    if (m_preferences.emojiShortcut && m_preferences.emoji)
        assignments.insert(QStringLiteral("emoji"), *m_preferences.emojiShortcut);
    return assignments;
}

void LauncherController::applyShortcutContext(bool recording, bool conflict) {
    // A conflict is tried again on every pass: the other holder may have let go.
    if (m_contextApplied && recording == m_recording && conflict == m_conflict
        && m_shortcutState != GlobalHotKeyRegistrationState::conflict
        && m_emojiShortcutState != GlobalHotKeyRegistrationState::conflict)
        return;
    m_recording = recording;
    m_conflict = conflict;
    m_contextApplied = true;
    applyShortcuts();
}

void LauncherController::applyShortcuts() {
    GlobalHotKeyRegistrationState open = GlobalHotKeyRegistrationState::inactive;
    GlobalHotKeyRegistrationState emoji = GlobalHotKeyRegistrationState::inactive;
    // While a shortcut is being recorded nothing is registered, so pressing the present
    // combination does not open the launcher in the middle of it.
    if (m_recording) {
        m_registry->unregisterAll();
    } else {
        const QMap<QString, GlobalHotKeyRegistrationState> states =
            m_registry->applyAssignments(shortcutAssignments());
        // A conflict reported by the caller overrides the registry's answer for the open shortcut;
        // the emoji shortcut has just its own state. A shortcut that is not assigned counts as
        // inactive.
        open = m_conflict ? GlobalHotKeyRegistrationState::conflict
                          : states.value(QStringLiteral("open"), GlobalHotKeyRegistrationState::inactive);
        emoji = states.value(QStringLiteral("emoji"), GlobalHotKeyRegistrationState::inactive);
    }
    if (open == m_shortcutState && emoji == m_emojiShortcutState)
        return;
    m_shortcutState = open;
    m_emojiShortcutState = emoji;
    emit shortcutStatesChanged();
}

void LauncherController::setShortcut(const std::optional<KeyboardShortcut>& shortcut) {
    LauncherPreferences changed = m_preferences;
    changed.shortcut = shortcut;
    commit(std::move(changed));
}

void LauncherController::setEmojiShortcut(const std::optional<KeyboardShortcut>& shortcut) {
    LauncherPreferences changed = m_preferences;
    changed.emojiShortcut = shortcut;
    commit(std::move(changed));
}

// The change is made on a copy and compared as a whole in commit, so a change that alters nothing
// is neither stored nor announced.
void LauncherController::updatePreferences(const std::function<void(LauncherPreferences&)>& change) {
    LauncherPreferences changed = m_preferences;
    change(changed);
    commit(std::move(changed));
}

void LauncherController::commit(LauncherPreferences preferences) {
    if (preferences == m_preferences)
        return;
    // The differences have to be worked out before the new preferences replace the old ones. They
    // decide what is redone: shortcuts, the background index or the local entries. Switches that
    // only filter results need no more than the updateResults at the end.
    const bool shortcuts = preferences.shortcut != m_preferences.shortcut
                           || preferences.emojiShortcut != m_preferences.emojiShortcut
                           || preferences.emoji != m_preferences.emoji;
    const bool sources = preferences.settings != m_preferences.settings || preferences.bookmarks != m_preferences.bookmarks;
    const bool local = preferences.commands != m_preferences.commands || preferences.scripts != m_preferences.scripts;
    m_preferences = std::move(preferences);
    emit preferencesChanged();
    static_cast<void>(m_defaults->setValue(QString::fromLatin1(LauncherPreferences::defaultsKey), m_preferences.encoded()));
    if (shortcuts) {
        applyShortcuts();
        if (onShortcutConfigurationChanged)
            onShortcutConfigurationChanged();
    }
    if (sources) {
        m_indexedAt.reset();
        // A refresh already running collected with the old switches: its answer is superseded.
        m_indexing = false;
        refreshIndex();
    }
    if (local)
        rebuildLocal();
    if (m_isShown)
        updateResults();
}

// Index -------------------------------------------------------------------------------------------

void LauncherController::refreshIndex() {
    // One build at a time. A caller that needs another one after the running build sets
    // m_indexAgain.
    if (m_indexing || !m_dependencies.buildIndex)
        return;
    m_indexing = true;
    // The number goes along with the build. When commit starts a newer one, the older answer no
    // longer matches and is dropped, even if it comes last.
    const int generation = ++m_indexGeneration;
    const bool settings = m_preferences.settings;
    const bool bookmarks = m_preferences.bookmarks;
    QPointer<LauncherController> self(this);
    // Continued on the application object and checked, as the controller may be gone by then.
    QFuture<QList<LauncherEntry>> building =
        QtConcurrent::run([build = m_dependencies.buildIndex, settings, bookmarks] { return build(settings, bookmarks); });
    thenQueued(building, QCoreApplication::instance(), [self, generation](QList<LauncherEntry> entries) {
        if (!self || generation != self->m_indexGeneration)
            return;
        self->m_indexed = std::move(entries);
        // Counts the entries of the applications category, which leaves out settings panels and
        // bookmarks.
        self->m_appCount = static_cast<int>(std::ranges::count_if(self->m_indexed, [](const LauncherEntry& entry) {
            return entry.result.category == LauncherCategory::applications;
        }));
        self->m_indexing = false;
        self->m_indexedAt = self->now();
        emit self->indexChanged();
        // An open panel gets the new entries at once, with the row the user moved to still
        // selected.
        if (self->m_isShown)
            self->refreshKeepingChoice();
        // Something changed on disk during this build, which may have read the folders before the
        // change. The flag is cleared as it is read, so it causes one more build and not a chain
        // of them.
        if (std::exchange(self->m_indexAgain, false))
            self->refreshIndex();
    });
}

// Watches the folders and rebuilds the index once changes have settled. It may be called again
// with other folders: the watcher and the timer are made once, and the settle handler calls it
// with the stored folders.
void LauncherController::watchApplicationFolders(const QStringList& folders, std::chrono::milliseconds settle) {
    m_applicationFolders = folders;
    if (!m_applicationWatch) {
        m_applicationWatch = new QFileSystemWatcher(this);
        m_applicationSettle = new QTimer(this);
        m_applicationSettle->setSingleShot(true);
        // Each change starts the timer over, so a package that writes many files leads to one
        // rebuild after the last of them.
        connect(m_applicationWatch, &QFileSystemWatcher::directoryChanged, this, [this] { m_applicationSettle->start(); });
        connect(m_applicationSettle, &QTimer::timeout, this, [this] {
            // A folder made since (the first application of one's own) is watched from now on.
            watchApplicationFolders(m_applicationFolders, std::chrono::milliseconds(m_applicationSettle->interval()));
            if (m_indexing)
                m_indexAgain = true;
            else
                refreshIndex();
        });
    }
    m_applicationSettle->setInterval(settle);
    QStringList wanted;
    for (const QString& folder : folders) {
        // Entries sit in sub-folders too (applications/kde/…); a missing folder is watched through
        // the nearest one above it that exists.
        QString existing = folder;
        // With no applications folder in "/home/u/.local/share", the walk stops at "share" if that
        // exists. The root is its own parent, which is where the walk must end or it would go on
        // for ever.
        while (!existing.isEmpty() && !QFileInfo(existing).isDir())
            existing = QFileInfo(existing).path() == existing ? QString() : QFileInfo(existing).path();
        if (!existing.isEmpty())
            wanted.append(existing);
    }
    // Two missing folders may come down to the same parent.
    wanted.removeDuplicates();
    const QStringList watched = m_applicationWatch->directories();
    // Just the differences are applied, so a folder that stays wanted is watched without a gap.
    for (const QString& folder : watched)
        if (!wanted.contains(folder))
            m_applicationWatch->removePath(folder);
    for (const QString& folder : wanted)
        if (!watched.contains(folder))
            m_applicationWatch->addPath(folder);
}

void LauncherController::warmUp(std::chrono::milliseconds delay) {
    // Coarse: a few seconds either way cost nothing, and the wake-up can share one with other timers.
    QTimer::singleShot(delay, Qt::VeryCoarseTimer, this, [this] {
        // Skipped when an opening has already built or started the index.
        if (m_indexed.isEmpty() && !m_indexing)
            refreshIndex();
        // Asks for the emoji table on a pool thread, so that the first emoji search need not wait
        // for it to be prepared.
        static_cast<void>(QtConcurrent::run(QThreadPool::globalInstance(), [] { static_cast<void>(EmojiCatalog::entries()); }));
    });
}

// Gathers the entries made on this thread: pages, commands, scripts and snippets. It runs at every
// opening and when the switches for them change, and swaps in the finished list at the end. The
// limits on scripts and snippets keep the opening quick.
void LauncherController::rebuildLocal() {
    QList<LauncherEntry> local;
    if (m_preferences.commands) {
        local.append(pageEntries());
        if (hooks.commands) {
            for (const LauncherCommand& command : hooks.commands())
                local.append(commandEntry(command));
        }
        local.append(systemCommandEntries());
    }
    if (m_preferences.scripts) {
        // A folder given through the dependencies takes the place of the user's own.
        const QString folder = m_dependencies.scriptsFolder.isEmpty() ? launcherScriptsFolder() : m_dependencies.scriptsFolder;
        for (const LauncherScript& script : loadScripts(folder))
            local.append(scriptEntry(script));
    }
    if (hooks.snippets) {
        const QList<Snippet> snippets = hooks.snippets();
        for (qsizetype i = 0; i < snippets.size() && i < snippetLimit; ++i) {
            const Snippet& snippet = snippets.at(i);
            LauncherResult row;
            row.id = QStringLiteral("snippet.") + snippet.id.toString(QUuid::WithoutBraces);
            row.title = snippet.title;
            // Cut first and flattened afterwards, so a long snippet is not worked through for 80
            // characters.
            row.subtitle = snippet.text.left(80).replace(QLatin1Char('\n'), QLatin1Char(' '));
            row.section = LauncherSection::snippets;
            row.icon = {LauncherResult::Icon::Kind::symbol, QStringLiteral("text.quote")};
            row.actions = {LauncherAction{LauncherAction::Snippet{snippet.id}}};
            row.kind = QStringLiteral("Snippet");
            row.category = LauncherCategory::actions;
            local.append(LauncherEntry(std::move(row), {snippet.collection}));
        }
    }
    m_local = std::move(local);
}

// Results -----------------------------------------------------------------------------------------

double LauncherController::kindBoost(const LauncherResult& result) const {
    if (result.kind == QLatin1String("Application"))
        return 6;
    switch (result.section) {
    case LauncherSection::settings: return -2;
    case LauncherSection::snippets: return -4;
    case LauncherSection::bookmarks: return -10;
    default: return 0;
    }
}

QList<LauncherResult> LauncherController::instantAnswers(const QString& trimmed) const {
    // The fetch's end builds the list again, which then finds the rates in place.
    const auto refresh = [rates = std::weak_ptr<LauncherRates>(m_rates), self = QPointer<LauncherController>(const_cast<LauncherController*>(this))] {
        if (const auto shared = rates.lock()) {
            shared->refreshIfNeeded([self] {
                if (self && self->m_isShown)
                    self->refreshKeepingChoice();
            });
        }
    };
    return launcherInstantAnswers(LauncherAnswerContext{trimmed, m_preferences, m_rates.get(), refresh,
                                                        bool(hooks.addNote), bool(hooks.addTodo), bool(hooks.timer),
                                                        hooks.timerRunning && hooks.timerRunning()});
}

QList<LauncherResult> LauncherController::clipboardRows(const QString& trimmed, qsizetype limit) const {
    QList<LauncherResult> rows;
    if (!hooks.clipboardRecords)
        return rows;
    // The limit is passed on so that no more than needed is looked up, and checked again here in
    // case more records come back.
    for (const ClipboardRecord& record : hooks.clipboardRecords(trimmed, limit)) {
        if (rows.size() >= limit)
            break;
        LauncherResult row;
        row.id = QStringLiteral("clip.") + record.id.toString(QUuid::WithoutBraces);
        row.title = record.title;
        if (record.copiedFrom)
            row.subtitle = QStringLiteral("Copied from ") + *record.copiedFrom;
        row.section = LauncherSection::clipboard;
        row.icon = {LauncherResult::Icon::Kind::symbol, QStringLiteral("doc.on.clipboard")};
        row.actions = {LauncherAction{LauncherAction::ClipboardEntry{record.id}}};
        // Records without text have just the paste action.
        if (record.text)
            row.actions.append(LauncherAction{LauncherAction::Copy{*record.text}});
        row.kind = QStringLiteral("Clipboard");
        row.category = LauncherCategory::clipboard;
        rows.append(std::move(row));
    }
    return rows;
}

QList<LauncherResult> LauncherController::windowRows(const LauncherQuery& query) const {
    // Fetched once per opening and then reused for each key typed. Windows opened while the panel
    // is up are therefore not listed.
    if (!m_windows)
        m_windows = hooks.windows ? hooks.windows() : QList<Window>();
    QList<LauncherResult> rows;
    // Two limits: how many windows are compared at all, and how many rows may come out.
    for (qsizetype i = 0; i < m_windows->size() && i < windowsMatched && rows.size() < windowLimit; ++i) {
        const Window& window = m_windows->at(i);
        QString title = window.title.simplified();
        if (title.isEmpty())
            title = QStringLiteral("Untitled window");
        LauncherResult row;
        row.id = QStringLiteral("window.%1").arg(window.id);
        // The owner's name is part of the title, so a window is found by its application as well
        // as by its own title.
        row.title = title + QStringLiteral(" · ") + window.ownerName;
        row.subtitle = QStringLiteral("Open window");
        row.section = LauncherSection::windows;
        row.icon = {LauncherResult::Icon::Kind::symbol, QStringLiteral("macwindow")};
        row.actions = {LauncherAction{LauncherAction::Window{window.id, static_cast<std::int32_t>(window.pid)}}};
        row.kind = QStringLiteral("Window");
        const std::optional<double> match = matchScore(LauncherEntry(row, {}), query);
        // Weak matches are dropped and the others are scaled down, so a match of 60 scores 42 and
        // one of 100 scores 70. Windows thus tend to stay below entries that match as well.
        if (!match || *match < 60)
            continue;
        row.score = *match * 0.7;
        rows.append(std::move(row));
    }
    return rows;
}

// Offers running applications when the text starts with a quit word: "kill fire" lists those whose
// name contains "fire", with force quit first. A bare "quit" gives no rows, because the prefixes
// end in a space that trimming has removed.
QList<LauncherResult> LauncherController::quitRows(const QString& trimmed) const {
    static const QString prefixes[] = {QStringLiteral("force quit "), QStringLiteral("quit "), QStringLiteral("kill ")};
    const QString lowered = trimmed.toLower();
    const auto prefix = std::ranges::find_if(prefixes, [&](const QString& p) { return lowered.startsWith(p); });
    if (prefix == std::end(prefixes))
        return {};
    const bool force = *prefix != QLatin1String("quit ");
    const QString wanted = foldLauncherText(trimmed.mid(prefix->size()));
    if (!m_running)
        m_running = hooks.runningApplications ? hooks.runningApplications() : QList<RunningApplication>();
    QList<LauncherResult> rows;
    for (const RunningApplication& application : *m_running) {
        if (rows.size() >= quitLimit)
            break;
        if (!wanted.isEmpty() && !foldLauncherText(application.name).contains(wanted))
            continue;
        const QString name = application.name.isEmpty() ? QStringLiteral("App") : application.name;
        const auto pid = static_cast<std::int32_t>(application.pid);
        const LauncherAction quit{LauncherAction::Quit{pid}};
        // The start time goes along with the pid, since the system may give the number to another
        // process after this list was made.
        const LauncherAction forceQuit{LauncherAction::ForceQuit{pid, application.startedAt}};
        LauncherResult row;
        row.id = QStringLiteral("running.%1").arg(application.pid);
        row.title = (force ? QStringLiteral("Force Quit ") : QStringLiteral("Quit ")) + name;
        row.subtitle = QStringLiteral("Running");
        row.section = LauncherSection::running;
        row.icon = {LauncherResult::Icon::Kind::symbol, QStringLiteral("app")};
        // The wording typed decides which action Enter takes; the other one stays within reach as
        // the second.
        row.actions = force ? QList<LauncherAction>{forceQuit, quit} : QList<LauncherAction>{quit, forceQuit};
        row.kind = QStringLiteral("Running");
        rows.append(std::move(row));
    }
    return rows;
}

// What a mode shows before anything is typed. Clipboard records keep the order in which they are
// supplied; other categories are listed by title, ignoring case.
QList<LauncherResult> LauncherController::browseList(LauncherCategory mode) const {
    if (mode == LauncherCategory::clipboard)
        return clipboardRows(QString(), clipboardModeLimit);
    QList<LauncherResult> rows;
    forEachEntry([&](const LauncherEntry& entry) {
        if (entry.result.category == mode && (mode != LauncherCategory::applications || m_preferences.apps))
            rows.append(entry.result);
    });
    std::ranges::stable_sort(rows, [](const LauncherResult& a, const LauncherResult& b) {
        return a.title.compare(b.title, Qt::CaseInsensitive) < 0;
    });
    // Cut after sorting, so the rows kept are the first by title and not the first found.
    if (rows.size() > modeLimit)
        rows.resize(modeLimit);
    return rows;
}

QList<LauncherResult> LauncherController::suggestionRows() const {
    // The entries used most and most lately, as the empty home list offers them.
    const double at = now();
    QList<std::pair<double, LauncherResult>> used;
    forEachEntry([&](const LauncherEntry& entry) {
        if (entry.result.category == LauncherCategory::applications && !m_preferences.apps)
            return;
        const double boost = m_usage.usageBoost(entry.result.id, at);
        // An entry without recorded use is no suggestion, so a new user's home list is empty.
        if (boost > 0)
            used.append({boost, entry.result});
    });
    std::ranges::stable_sort(used, [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<LauncherResult> rows;
    for (qsizetype i = 0; i < used.size() && i < suggestionLimit; ++i)
        rows.append(used.at(i).second);
    return rows;
}

// The single row shown while searching inside an application. With no text it is a prompt without
// actions, and performAction does nothing for such a row.
LauncherResult LauncherController::inAppRow(const LauncherResult& inApp, const QString& trimmedQuery) const {
    // The blank stands in for missing text so that the template can still be expanded and its host
    // shown.
    const std::optional<QUrl> url =
        expandLauncherTemplate(m_preferences.searchTemplate, trimmedQuery.isEmpty() ? QStringLiteral(" ") : trimmedQuery);
    LauncherResult row;
    row.id = QStringLiteral("in.") + inApp.id;
    row.title = trimmedQuery.isEmpty() ? QStringLiteral("Type to search ") + inApp.title
                                       : QStringLiteral("Search %1 for “%2”").arg(inApp.title, trimmedQuery);
    if (url && !url->host().isEmpty())
        row.subtitle = url->host();
    row.section = LauncherSection::web;
    row.icon = inApp.icon;
    if (!trimmedQuery.isEmpty() && url) {
        // A file icon carries the path of the application's desktop entry, which is what the
        // address is opened with. With another kind of icon the application stays empty and
        // openUrl is used.
        const QString application = inApp.icon.kind == LauncherResult::Icon::Kind::file ? inApp.icon.text : QString();
        row.actions = {LauncherAction{LauncherAction::OpenIn{*url, application}}};
    }
    row.kind = inApp.title;
    return row;
}

// Hands over a finished list. When a top row is to be kept, it moves to the front and the rows
// before it shift down by one in their order: keeping c turns a, b, c into c, a, b. A kept row
// that is no longer found changes nothing.
void LauncherController::publish(QList<LauncherResult> results) {
    if (m_keptTop) {
        const auto kept = std::ranges::find(results, *m_keptTop, &LauncherResult::id);
        if (kept != results.end())
            std::rotate(results.begin(), kept, kept + 1);
    }
    m_results = std::move(results);
    emit resultsChanged();
}

// Builds the list for the present text, mode and application, and puts the selection back on the
// first row. Callers that must keep the user's place use refreshKeepingChoice.
void LauncherController::updateResults() {
    const QString trimmed = trimSpacesAndTabs(m_query);
    m_selection = 0;
    m_selectionChosen = false;
    m_showsActions = false;
    m_actionSelection = 0;
    emit selectionChanged();
    // Searching inside an application needs no ranking. A background search may still be running;
    // its answer is refused while m_inApp is set.
    if (m_inApp) {
        publish({inAppRow(*m_inApp, trimmed)});
        return;
    }
    // Names the search that m_slowItems belong to. The mode is part of it, as in "0:report" for no
    // mode, so rows found in one mode do not turn up in another.
    const QString key = QString::number(m_mode ? static_cast<int>(*m_mode) : 0) + u':' + trimmed;
    if (trimmed.isEmpty()) {
        if (!m_mode) {
            cancelSlowSearch();
            m_suggestions = suggestionRows();
            publish({});
        } else if (m_mode == LauncherCategory::emoji) {
            publish(emojiRows(QString(), static_cast<int>(modeLimit)));
        } else {
            // Files mode runs a background search on empty text too, and its rows are appended
            // once they are there.
            QList<LauncherResult> rows = browseList(*m_mode);
            if (m_mode == LauncherCategory::files && m_slowKey == key)
                rows.append(m_slowItems);
            publish(std::move(rows));
            if (m_mode == LauncherCategory::files && m_slowKey != key)
                startSlowSearch(trimmed, key);
        }
        return;
    }
    const LauncherQuery query = LauncherQuery::fromTyped(trimmed);
    if (m_mode == LauncherCategory::emoji) {
        publish(emojiRows(query.folded, static_cast<int>(modeLimit)));
        return;
    }
    QList<LauncherResult> rows;
    if (!m_mode)
        rows.append(instantAnswers(trimmed));

    const double at = now();
    // Scores with the rows they belong to: only the rows that make the list are copied.
    QList<std::pair<double, const LauncherResult*>> scored;
    forEachEntry([&](const LauncherEntry& entry) {
        if (m_mode && entry.result.category != m_mode)
            return;
        if (entry.result.category == LauncherCategory::applications && !m_preferences.apps)
            return;
        const std::optional<double> match = matchScore(entry, query);
        if (!match)
            return;
        // The address is that of the stored entry, so nothing may change the entry lists before
        // the rows are copied below.
        scored.append({*match + m_usage.usageBoost(entry.result.id, at) + kindBoost(entry.result), &entry.result});
    });
    // Kept in a local of its own because the scored list points into it. Windows are left out
    // inside a mode.
    const QList<LauncherResult> windows = m_preferences.windows && !m_mode ? windowRows(query) : QList<LauncherResult>();
    for (const LauncherResult& window : windows)
        scored.append({window.score, &window});
    // Stable, so rows with equal scores keep the order they were gathered in and do not jump about
    // between keystrokes.
    std::ranges::stable_sort(scored, [](const auto& a, const auto& b) { return a.first > b.first; });
    const qsizetype limit = m_mode ? modeLimit : mixedLimit;
    for (qsizetype i = 0; i < scored.size() && i < limit; ++i) {
        LauncherResult row = *scored[i].second;
        row.score = scored[i].first;
        rows.append(std::move(row));
    }

    rows.append(quitRows(trimmed));
    // Clipboard rows come after the ranked ones instead of competing with them, and get a smaller
    // share outside their own mode.
    if (m_preferences.clipboard && (!m_mode || m_mode == LauncherCategory::clipboard))
        rows.append(clipboardRows(trimmed, m_mode ? clipboardModeLimit : clipboardMixedLimit));

    if (m_preferences.emoji && !m_mode && trimmed.size() >= 2)
        rows.append(emojiRows(query.folded, 6));
    // Present when this rebuild was caused by the arrival of the background rows, or when the same
    // text is shown again.
    if (m_slowKey == key)
        rows.append(m_slowItems);
    // Placed last: the web search is the fallback and reaches the top only when nothing else
    // matched.
    if (m_preferences.web && !m_mode) {
        if (auto web = webSearchRow(trimmed, m_preferences.searchTemplate))
            rows.append(std::move(*web));
    }
    publish(std::move(rows));
    // Started after publishing, so the quick rows do not wait. Once the answer is stored under
    // this key the rebuild it causes does not search again, which would otherwise go round for
    // ever.
    if (m_slowKey != key)
        startSlowSearch(trimmed, key);
}

// Stops a search at whatever stage it is: before its start by clearing timer and request, while
// running by the flag, and after its end by the new generation. The flag merely lets the worker
// stop early; it is the generation that keeps a late answer out.
void LauncherController::cancelSlowSearch() {
    m_slowTimer->stop();
    m_pendingSlow.reset();
    ++m_slowGeneration;
    if (m_slowCancelled)
        m_slowCancelled->store(true);
    m_slowCancelled.reset();
    m_searching = false;
}

void LauncherController::startSlowSearch(const QString& trimmed, const QString& key) {
    cancelSlowSearch();
    // Files need two characters, except that files mode also accepts empty text. A definition
    // needs one word of three or more characters and no mode, so "qt" looks for files but not for
    // a definition.
    const bool files = m_preferences.files && m_dependencies.findFiles && (!m_mode || m_mode == LauncherCategory::files)
                    && (trimmed.size() >= 2 || (m_mode == LauncherCategory::files && trimmed.isEmpty()));
    const bool definition = !m_mode && m_preferences.dictionary && m_dependencies.definition
                         && !trimmed.contains(u' ') && trimmed.size() > 2;
    if (!files && !definition) {
        // Marked as searched, so the same text does not ask again.
        m_slowKey = key;
        m_slowItems.clear();
        return;
    }
    m_searching = true;
    // The request keeps its own copy of text and mode, against which the answer is checked when it
    // comes back.
    m_pendingSlow = SlowSearch{trimmed, m_mode, key, files, definition};
    m_slowTimer->start();
}

// Reached when the pause timer fires, or sooner when Enter is pressed. Taking the request out
// makes a second call for it do nothing.
void LauncherController::runSlowSearch() {
    if (!m_pendingSlow)
        return;
    const SlowSearch search = *std::exchange(m_pendingSlow, std::nullopt);
    const int generation = m_slowGeneration;
    // Shared with the worker, so the flag outlives whichever of the two lets go of it first.
    const auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_slowCancelled = cancelled;
    const int limit = search.mode == LauncherCategory::files ? 30 : 8;
    // Continued on the application object: a controller gone meanwhile is seen through the pointer.
    QFuture<QList<LauncherResult>> searching =
        QtConcurrent::run([find = search.files ? m_dependencies.findFiles : nullptr,
                           define = search.definition ? m_dependencies.definition : nullptr,
                           dictionary = m_dependencies.dictionaryApplication, query = search.query, limit, cancelled] {
            QList<LauncherResult> rows;
            if (find)
                rows = find(query, limit, *cancelled);
            if (define && !cancelled->load()) {
                if (const std::optional<QString> text = define(query))
                    rows.append(definitionRow(query, *text, dictionary && dictionary()));
            }
            return rows;
        });
    thenQueued(searching, QCoreApplication::instance(), [self = QPointer<LauncherController>(this), generation, search](QList<LauncherResult> rows) {
        if (!self || generation != self->m_slowGeneration)
            return;
        self->m_slowCancelled.reset();
        // Cleared before a held Enter is released below, because performSelected holds Enter for
        // as long as this is set.
        self->m_searching = false;
        // A change of mode or entering an application does not always cancel the search, so the
        // answer is checked against what is shown now.
        if (trimSpacesAndTabs(self->m_query) != search.query || self->m_mode != search.mode || self->m_inApp)
            return;
        // Stored before the refresh, which appends these rows only when the key matches.
        self->m_slowKey = search.key;
        self->m_slowItems = std::move(rows);
        // Put aside over the refresh, since setSelection drops a held Enter when it is called on
        // the way.
        const std::optional<bool> held = self->m_heldEnter;
        self->refreshKeepingChoice();
        if (held) {
            self->m_heldEnter = held;
            self->releaseHeldEnter(true);
        }
    });
}

// The selected row is copied and the top row noted first, because updateResults resets the
// selection and replaces the rows.
void LauncherController::refreshKeepingChoice() {
    // Rows that arrive later (files, a finished index, fetched rates) land around the quick ones; a
    // selection the user moved stays on the row chosen. An untouched one stays on the top row, which a
    // file may now be: were it kept by id on the web search below, Enter would send the text to the
    // search engine while the field shows the file.
    const std::optional<LauncherResult> selected = m_selectionChosen ? selectedItem() : std::nullopt;
    // Nor does a later row push the untouched top row down: the user may be pressing Enter on what
    // they read there. Only the web search, the fallback for a text nothing else matched yet, gives
    // its place up.
    if (!selected && !m_results.isEmpty() && m_results.first().section != LauncherSection::web)
        m_keptTop = m_results.first().id;
    updateResults();
    // Cleared at once, so the next typed character ranks the list afresh.
    m_keptTop.reset();
    if (selected) {
        const QList<LauncherResult>& results = m_results;
        // Looked up by id, as the row may have moved. If it is gone, the selection stays on the
        // first row and counts as untouched again.
        const auto found = std::ranges::find(results, selected->id, &LauncherResult::id);
        if (found != results.cend())
            setSelection(static_cast<int>(found - results.cbegin()));
    }
}

// Called on the worker thread, so it must not use the controller's state. The definition is kept
// as the subtitle, where performAction reads it again.
LauncherResult LauncherController::definitionRow(const QString& word, const QString& definition, bool inDictionary) {
    LauncherResult row;
    row.id = QStringLiteral("define.") + word;
    row.title = word;
    row.subtitle = definition;
    row.section = LauncherSection::definition;
    row.icon = {LauncherResult::Icon::Kind::symbol, QStringLiteral("character.book.closed")};
    // Looking the word up is offered only when a dictionary application is there; otherwise
    // copying moves to first place and is what Enter does.
    row.actions = inDictionary ? QList<LauncherAction>{LauncherAction{LauncherAction::Define{word}}, LauncherAction{LauncherAction::Copy{definition}}}
                               : QList<LauncherAction>{LauncherAction{LauncherAction::Copy{definition}}};
    row.kind = QStringLiteral("Definition");
    return row;
}

// Keys --------------------------------------------------------------------------------------------

bool LauncherController::handleKey(int key, Qt::KeyboardModifiers modifiers) {
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    // Another key after a held Enter is a second thought: the Enter is dropped.
    m_heldEnter.reset();
    switch (key) {
    case Qt::Key_W:
        if (!command)
            return false;
        hide();
        return true;
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
    case Qt::Key_5:
        if (!command)
            return false;
        // The key constants run in sequence, so Ctrl+1 to Ctrl+5 give 1 to 5. The result is used
        // without a check, so each of these numbers has to stand for a category.
        toggleMode(*launcherCategoryFromRaw(key - Qt::Key_0));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        performSelected(command);
        return true;
    case Qt::Key_K:
        if (!command)
            return false;
        setActions(!m_showsActions, 0);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        const std::optional<LauncherResult> row = selectedItem();
        // Tab is taken even when it does nothing, so it does not move the focus out of the field.
        if (!row || !row->searchable || m_inApp)
            return true;
        m_inApp = row;
        m_query.clear();
        emit queryChanged();
        updateResults();
        return true;
    }
    case Qt::Key_Backspace:
        // With text in the field, Backspace deletes as usual. On an empty field it steps back out
        // of the application first and then out of the mode.
        if (!m_query.isEmpty())
            return false;
        if (m_inApp) {
            clearInApp();
            return true;
        }
        if (m_mode) {
            clearMode();
            return true;
        }
        return false;
    case Qt::Key_Escape:
        // Each press undoes one layer: the action list, an application search without text, the
        // text, the mode and at last the panel itself. Inside an application with text typed, the
        // text goes first.
        if (m_showsActions)
            setActions(false, m_actionSelection);
        else if (m_inApp && m_query.isEmpty())
            clearInApp();
        else if (!m_query.isEmpty())
            setQuery(QString());
        else if (m_mode)
            clearMode();
        else
            hide();
        return true;
    case Qt::Key_Down:
        if (m_showsActions) {
            const std::optional<LauncherResult> row = selectedItem();
            // Without a selected row the last index is taken as 0, which keeps the action
            // selection in range.
            const int last = row ? static_cast<int>(row->actions.size()) - 1 : 0;
            setActions(true, std::min(m_actionSelection + 1, std::max(last, 0)));
        } else if (const int next = std::min(m_selection + 1, std::max(rowCount() - 1, 0)); next != m_selection) {
            // A key that moves nothing (Down on the last row) chooses nothing either: the
            // selection still follows the top row as later rows come.
            setSelection(next);
        }
        return true;
    case Qt::Key_Up:
        if (m_showsActions)
            setActions(true, std::max(m_actionSelection - 1, 0));
        else if (m_selection > 0)
            setSelection(m_selection - 1);
        return true;
    default:
        return false;
    }
}

// Runs the selected row's first action, its second when Ctrl is held, or the one picked in the
// open action list.
void LauncherController::performSelected(bool command) {
    if (m_query.isEmpty() && !m_mode && !m_inApp && m_results.isEmpty()) {
        // The home list: a suggestion does its first action whatever else is held.
        if (m_selection >= 0 && m_selection < m_suggestions.size())
            performAction(m_suggestions.at(m_selection), 0);
        return;
    }
    const std::optional<LauncherResult> row = selectedItem();
    // While the files for the text are still due, the web search on top is only what was shown
    // before they came, and the text may be a file's name that must not go to the search engine:
    // Enter waits for them, a moment at most.
    if (m_searching && !m_inApp && !m_showsActions && !m_selectionChosen && (!row || row->section == LauncherSection::web)) {
        m_heldEnter = command;
        // A search still in its typing pause is started now, so the user does not wait out the
        // rest of the pause.
        if (m_pendingSlow) {
            m_slowTimer->stop();
            runSlowSearch();
        }
        // Bounds the wait. Another key drops the Enter but leaves the timer running, which then
        // finds nothing to release.
        m_heldEnterTimer->start();
        return;
    }
    if (!row)
        return;
    performAction(*row, m_showsActions ? m_actionSelection : (command ? 1 : 0));
}

// Called with true when the background rows are in and with false when the wait ran out.
void LauncherController::releaseHeldEnter(bool answered) {
    m_heldEnterTimer->stop();
    if (!m_heldEnter || !m_isShown)
        return;
    // Taken out before it is acted on, so one press is carried out once.
    const bool command = *std::exchange(m_heldEnter, std::nullopt);
    // The rows are complete: Enter does what the top row now shows. Files slower than the wait drop
    // the Enter rather than send the text to the web: the panel stays open, the files show up on top
    // when they come, and the next Enter does what the list then shows.
    if (answered)
        performSelected(command);
}

// Actions -----------------------------------------------------------------------------------------

void LauncherController::performAction(const LauncherResult& row, int index) {
    if (row.actions.isEmpty())
        return;
    // An index past the end falls back to the first action, so Ctrl+Enter on a row with a single
    // action does the same as Enter.
    const LauncherAction action = index >= 0 && index < row.actions.size() ? row.actions.at(index) : row.actions.first();
    // Recorded by row id for any action, before it is known how the action turns out.
    m_usage.recordUse(row.id, now());
    // Closed before the action runs, so that the panel is out of the way when text is pasted or
    // another window is brought to the front.
    hide();
    const Hooks& h = hooks;
    // The generic lambda at the end accepts the kinds of action without a branch of their own. A
    // new kind therefore compiles without one and does nothing until it is added here.
    std::visit(Overloaded{
                   [&](const LauncherAction::Open& open) {
                       if (isDesktopEntry(open.url)) {
                           if (h.launchApplication)
                               h.launchApplication(open.url.toLocalFile(), {});
                       } else if (h.openUrl) {
                           h.openUrl(open.url);
                       }
                   },
                   [&](const LauncherAction::Reveal& reveal) {
                       if (h.reveal)
                           h.reveal(reveal.url);
                   },
                   [&](const LauncherAction::Copy& copy) {
                       if (h.copyText)
                           h.copyText(copy.text);
                   },
                   [&](const LauncherAction::Page& page) {
                       if (h.openPage)
                           h.openPage(page.destination);
                   },
                   [&](const LauncherAction::Settings& settings) {
                       if (h.launchDesktopId && !settings.url.isEmpty())
                           h.launchDesktopId(settings.url);
                   },
                   [&](const LauncherAction::OpenIn& openIn) {
                       // The address goes to the browser as one argument of its own, never through a shell.
                       if (!openIn.application.isEmpty() && h.launchApplication)
                           h.launchApplication(openIn.application, {openIn.url});
                       else if (openIn.application.isEmpty() && h.openUrl)
                           h.openUrl(openIn.url);
                   },
                   [&](const LauncherAction::ClipboardEntry& entry) {
                       if (h.pasteClipboardEntry)
                           h.pasteClipboardEntry(entry.record, m_target);
                   },
                   [&](const LauncherAction::Paste& paste) {
                       if (h.pasteText)
                           h.pasteText(paste.text, m_target);
                   },
                   [&](const LauncherAction::Window& window) {
                       if (h.activateWindow)
                           h.activateWindow(window.window);
                   },
                   [&](const LauncherAction::Quit& quit) {
                       if (h.quitApplication)
                           h.quitApplication(quit.pid);
                   },
                   [&](const LauncherAction::ForceQuit& forceQuit) {
                       if (h.forceQuitApplication)
                           h.forceQuitApplication(forceQuit.pid, forceQuit.startedAt);
                   },
                   [&](const LauncherAction::Snippet& snippet) {
                       if (h.useSnippet)
                           h.useSnippet(snippet.snippet, m_target);
                   },
                   [&](const LauncherAction::Command& command) {
                       if (h.performCommand)
                           h.performCommand(command.command, m_target);
                   },
                   [&](const LauncherAction::System& system) {
                       if (h.runSystemCommand)
                           h.runSystemCommand(system.command, m_target);
                   },
                   [&](const LauncherAction::Script& script) {
                       if (h.runScript && script.url.isLocalFile())
                           h.runScript(script.url.toLocalFile());
                   },
                   [&](const LauncherAction::AddNote& note) {
                       if (h.addNote)
                           h.addNote(note.text);
                   },
                   [&](const LauncherAction::AddTodo& todo) {
                       if (h.addTodo)
                           h.addTodo(todo.text);
                   },
                   [&](const LauncherAction::Timer& timer) {
                       if (h.timer)
                           h.timer(timer.command);
                   },
                   [&](const LauncherAction::Define& define) {
                       // The row's subtitle holds the definition. Without a way to look the word
                       // up, the definition is copied instead.
                       const QString definition = row.subtitle.value_or(QString());
                       if (h.lookUpWord)
                           h.lookUpWord(define.word, definition);
                       else if (h.copyText)
                           h.copyText(definition);
                   },
                   // The rest need the hand-off to the previous window.
                   [](const auto&) {},
               },
               action.value);
}

} // namespace talvorn
