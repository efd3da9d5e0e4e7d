#pragma once

#include "TALVORN/launcher/search/LauncherCatalogue.h"
#include "TALVORN/launcher/search/LauncherEntry.h"
#include "TALVORN/launcher/search/LauncherPreferences.h"
#include "TALVORN/launcher/search/LauncherRates.h"
#include "TALVORN/launcher/search/LauncherRecords.h"
#include "TALVORN/launcher/search/LauncherUsage.h"
#include "TALVORN/shortcuts/GlobalHotKeyRegistrationState.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistering.h"
#include "TALVORN/vocabulary/TalvornDestination.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

namespace platform {
class Defaults;
}

// The launcher: one object for the life of the program that keeps the launcher's settings and hot
// keys, opens and closes its panel, builds the rows for what is typed and carries out the chosen row.
// Main thread only; the application index is built on a worker and handed back here.
class LauncherController final : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        std::shared_ptr<platform::Defaults> defaults;
        std::unique_ptr<GlobalShortcutRegistering> registry;
        // Collects the applications, settings panels and bookmarks with the given switches. Runs on a
        // worker thread: it must touch nothing of the caller's.
        std::function<QList<LauncherEntry>(bool settings, bool bookmarks)> buildIndex;
        // Seconds since 1970; the wall clock when absent.
        std::function<double()> now;
        // Shows or hides the panel (the view); absent in tests.
        std::function<void(bool shown)> showPanel;
        // The scripts folder; empty for "$XDG_DATA_HOME/TALVORN/Scripts".
        QString scriptsFolder;
        // File rows for a text (recent files for an empty one), at most `limit`. Runs on a worker:
        // it must touch nothing of the caller's, and should end soon once `cancelled` is set.
        std::function<QList<LauncherResult>(const QString& text, int limit, const std::atomic<bool>& cancelled)> findFiles;
        // The beginning of a word's definition, or none. Runs on a worker like `findFiles`.
        std::function<std::optional<QString>(const QString& word)> definition;
        // Whether the desktop opens "dict:" links with a dictionary application; runs on a worker like
        // `findFiles`. Absent: none, and a definition row offers to copy what it shows.
        std::function<bool()> dictionaryApplication = {};
    };

    // The window in front when the panel opened, and its process: where pastes go back to.
    struct Target {
        quint32 window = 0;
        qint64 pid = 0;
        friend bool operator==(const Target&, const Target&) = default;
    };

    // A clipboard-history record as the launcher lists it.
    struct ClipboardRecord {
        QUuid id;
        QString title;
        // The name of the application it was copied from.
        std::optional<QString> copiedFrom;
        // The text or link it holds; none for pictures and files.
        std::optional<QString> text;
    };

    // An open window of another application.
    struct Window {
        quint32 id = 0;
        qint64 pid = 0;
        QString title;
        QString ownerName;
    };

    // A running application with windows, as the quit rows name it.
    struct RunningApplication {
        qint64 pid = 0;
        QString name;
        std::optional<double> startedAt;
    };

    // A saved text of the snippet library.
    struct Snippet {
        QUuid id;
        QString title;
        QString text;
        QString collection;
    };

    // What carrying out a row needs of the rest of the program; an absent hook does nothing.
    struct Hooks {
        // The snippet library's texts in its order; absent or empty while the library is off.
        std::function<QList<Snippet>()> snippets;
        // Pastes the snippet into the target, or opens it where its inputs are filled in first.
        std::function<void(const QUuid& snippet, const std::optional<Target>& target)> useSnippet;
        // The open windows of other applications, front to back; read once per opening.
        std::function<QList<Window>()> windows;
        // The other applications that have windows, read once per opening.
        std::function<QList<RunningApplication>()> runningApplications;
        std::function<void(quint32 window)> activateWindow;
        // Closes the application's windows as their close buttons do; no signal is sent.
        std::function<void(qint64 pid)> quitApplication;
        // Ends the process at once, only while it is still the one that started at `startedAt`.
        std::function<void(qint64 pid, std::optional<double> startedAt)> forceQuitApplication;
        // The window in front right now, unless it is TALVORN's own.
        std::function<std::optional<Target>()> frontWindow;
        // The clipboard records that match the typed text (all for an empty one), newest first, at most
        // `limit`; absent while clipboard history is off.
        std::function<QList<ClipboardRecord>(const QString& trimmed, qsizetype limit)> clipboardRecords;
        // Copies a record and, only once the copy was made, pastes it into the target.
        std::function<void(const QUuid& record, const std::optional<Target>& target)> pasteClipboardEntry;
        // Types a text into the target (through the clipboard, which is given back afterwards).
        std::function<void(const QString& text, const std::optional<Target>& target)> pasteText;
        // Starts the application of a desktop entry (a path), handing it the URLs as its arguments.
        std::function<void(const QString& desktopEntry, const QList<QUrl>& urls)> launchApplication;
        // Starts the application of a desktop-file id (a settings panel).
        std::function<void(const QString& desktopId)> launchDesktopId;
        // Opens a file, folder or web address with its default application.
        std::function<void(const QUrl& url)> openUrl;
        // Shows a folder with the item in it.
        std::function<void(const QUrl& url)> reveal;
        std::function<void(const QString& text)> copyText;
        std::function<void(TalvornDestination page)> openPage;
        // Carries a session command out (asking first where the command needs it); Hide Other Apps
        // spares the target's application.
        std::function<void(LauncherSystemCommand command, const std::optional<Target>& target)> runSystemCommand;
        // Starts a script file: itself when it is executable, else through the POSIX shell.
        std::function<void(const QString& path)> runScript;
        // TALVORN's own commands the launcher lists, in their order; and running one by its name once the
        // window the launcher opened over is in front again.
        std::function<QList<LauncherCommand>()> commands;
        std::function<void(const QString& command, const std::optional<Target>& target)> performCommand;
        // Opens a word in the desktop's dictionary application, or gives its definition where there is none.
        std::function<void(const QString& word, const QString& definition)> lookUpWord;
        // The desk tools a typed line goes to ("note …", "todo …", "timer 10"); absent while the tool is
        // off, and then the launcher offers no such row.
        std::function<void(const QString& text)> addNote;
        std::function<void(const QString& text)> addTodo;
        std::function<void(const TimerCommand& command)> timer;
        std::function<bool()> timerRunning;
    };

    static constexpr qsizetype mixedLimit = 14;
    static constexpr qsizetype modeLimit = 60;
    static constexpr qsizetype suggestionLimit = 8;
    static constexpr qsizetype clipboardMixedLimit = 4;
    static constexpr qsizetype clipboardModeLimit = 40;
    static constexpr qsizetype windowsMatched = 80;
    static constexpr qsizetype windowLimit = 4;
    static constexpr qsizetype quitLimit = 10;
    static constexpr qsizetype snippetLimit = 500;
    static constexpr double staleIndexSeconds = 300;
    // How long Enter waits for the files of the typed text while only the web search is shown: a
    // search of the file index takes a few milliseconds, a busy machine many more.
    static constexpr std::chrono::milliseconds heldEnterLimit{500};

    explicit LauncherController(Dependencies dependencies, QObject* parent = nullptr);
    ~LauncherController() override;

    Hooks hooks;
    // Called after the shortcut settings changed, so the owner re-registers every global shortcut.
    std::function<void()> onShortcutConfigurationChanged;

    const LauncherPreferences& preferences() const { return m_preferences; }
    GlobalHotKeyRegistrationState shortcutState() const { return m_shortcutState; }
    GlobalHotKeyRegistrationState emojiShortcutState() const { return m_emojiShortcutState; }
    bool isShown() const { return m_isShown; }
    // The window that was in front when the panel last opened.
    const std::optional<Target>& target() const { return m_target; }
    const QString& query() const { return m_query; }
    // Stores the text and, when it changed, builds the rows again.
    void setQuery(const QString& query);
    const QList<LauncherResult>& results() const { return m_results; }
    const QList<LauncherResult>& suggestions() const { return m_suggestions; }
    int selection() const { return m_selection; }
    // The user's own move (keys, pointer); rows arriving later keep this row selected.
    void setSelection(int selection);
    bool showsActions() const { return m_showsActions; }
    int actionSelection() const { return m_actionSelection; }
    const std::optional<LauncherCategory>& mode() const { return m_mode; }
    const std::optional<LauncherResult>& inApp() const { return m_inApp; }
    int appCount() const { return m_appCount; }
    bool isIndexing() const { return m_indexing; }
    // The day's exchange rates the currency answer converts with; none: no currency answer.
    void setRates(std::shared_ptr<LauncherRates> rates) { m_rates = std::move(rates); }
    // A file search has been asked for and not yet answered.
    bool isSearching() const { return m_searching; }
    const QList<LauncherEntry>& indexed() const { return m_indexed; }
    // TALVORN's own entries (pages, session commands, scripts), built again at every opening.
    const QList<LauncherEntry>& local() const { return m_local; }
    const LauncherUsage& usage() const { return m_usage; }

    // The rows the keys move through: the suggestions on the empty home list, else the results.
    const QList<LauncherResult>& visibleRows() const;
    std::optional<LauncherResult> selectedItem() const;
    int rowCount() const { return static_cast<int>(visibleRows().size()); }

    void show();
    void hide();
    // An action carried out after the panel closed failed: the panel opens again and says so, until
    // the next key typed or its closing.
    void showFailure(const QString& message);
    const std::optional<QString>& failure() const { return m_failure; }
    void showEmoji();
    void toggleMode(LauncherCategory category);
    // Leaves the category and the in-app scope (the chips of the search bar).
    void clearMode();
    void clearInApp();

    // Shortcuts: "open" and "emoji" while assigned (emoji only while emoji rows are on).
    QMap<QString, KeyboardShortcut> shortcutAssignments() const;
    void applyShortcutContext(bool recording, bool conflict);
    void applyShortcuts();
    void setShortcut(const std::optional<KeyboardShortcut>& shortcut);
    void setEmojiShortcut(const std::optional<KeyboardShortcut>& shortcut);
    void updatePreferences(const std::function<void(LauncherPreferences&)>& change);

    // Starts building the application index on a worker unless one is being built.
    void refreshIndex();
    // Reads the index again a moment after applications are installed or removed: a change in one of
    // these folders (or, for one not made yet, in the folder it would be made in) settles for
    // `settle`, then the index is built anew, shown or not.
    void watchApplicationFolders(const QStringList& folders, std::chrono::milliseconds settle = std::chrono::milliseconds(700));
    // The start-up step: `delay` after it (20 seconds once the application has settled, give or take
    // a few) the index is built, unless an opening built it already, and the emoji list is made on a
    // worker, so the first opening and the first emoji search wait for neither.
    void warmUp(std::chrono::milliseconds delay = std::chrono::seconds(20));
    // Reads the scripts folder again and replaces `local`: pages and session commands while the
    // commands switch is on, scripts while the scripts switch is on, then the first 500 snippets.
    void rebuildLocal();

    // A key while the panel has the keyboard: true when it was the launcher's. Ctrl stands for Command.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);
    // Carries out one action of a row (the first when the index is out of range) with the panel closed.
    void performAction(const LauncherResult& row, int index);

    // The rows for the current query, mode and scope.
    void updateResults();
    // Builds the list again for rows that came later, the user's chosen row kept by its id.
    void refreshKeepingChoice();
    // The single row shown while a browser's web search is typed into.
    LauncherResult inAppRow(const LauncherResult& inApp, const QString& trimmedQuery) const;

    // The row of a word's definition, found by the slow search.
    // With `inDictionary`, Enter opens the word in the dictionary application; without, the row says
    // and does what it can: copy the definition.
    static LauncherResult definitionRow(const QString& word, const QString& definition, bool inDictionary = true);

signals:
    void preferencesChanged();
    void shortcutStatesChanged();
    void isShownChanged();
    void queryChanged();
    // Results, suggestions, mode or scope changed.
    void resultsChanged();
    void selectionChanged();
    void indexChanged();

private:
    double now() const;
    void commit(LauncherPreferences preferences);
    void setShown(bool shown);
    void setActions(bool shows, int selection);
    void performSelected(bool command);
    // The held Enter once the slower rows came or the wait ran out.
    void releaseHeldEnter(bool answered);
    void publish(QList<LauncherResult> results);
    QList<LauncherResult> browseList(LauncherCategory mode) const;
    QList<LauncherResult> suggestionRows() const;
    QList<LauncherResult> instantAnswers(const QString& trimmed) const;
    QList<LauncherResult> clipboardRows(const QString& trimmed, qsizetype limit) const;
    QList<LauncherResult> windowRows(const LauncherQuery& query) const;
    QList<LauncherResult> quitRows(const QString& trimmed) const;
    double kindBoost(const LauncherResult& result) const;
    // The searches too slow for every keystroke (files, definitions), run once typing pauses; their rows are kept
    // under the search key they were made for.
    void startSlowSearch(const QString& trimmed, const QString& key);
    void runSlowSearch();
    void cancelSlowSearch();
    // Calls `visit` with every catalogue entry: the index first, then TALVORN's own.
    template <class Visit>
    void forEachEntry(Visit&& visit) const {
        for (const LauncherEntry& entry : m_indexed)
            visit(entry);
        for (const LauncherEntry& entry : m_local)
            visit(entry);
    }

    std::shared_ptr<platform::Defaults> m_defaults;
    std::unique_ptr<GlobalShortcutRegistering> m_registry;
    Dependencies m_dependencies;
    LauncherUsage m_usage;

    LauncherPreferences m_preferences;
    GlobalHotKeyRegistrationState m_shortcutState = GlobalHotKeyRegistrationState::inactive;
    GlobalHotKeyRegistrationState m_emojiShortcutState = GlobalHotKeyRegistrationState::inactive;
    bool m_isShown = false;
    std::optional<Target> m_target;
    // Read at the first key that needs them after an opening, then kept until the next opening, so
    // the opening itself waits for neither.
    mutable std::optional<QList<Window>> m_windows;
    mutable std::optional<QList<RunningApplication>> m_running;
    QString m_query;
    QList<LauncherResult> m_results;
    QList<LauncherResult> m_suggestions;
    int m_selection = 0;
    // The selection was moved by the user since the rows were last built. Otherwise it stays on the
    // top row, the one the field completes to, so Enter does what the field shows.
    bool m_selectionChosen = false;
    bool m_showsActions = false;
    int m_actionSelection = 0;
    std::optional<LauncherCategory> m_mode;
    std::optional<LauncherResult> m_inApp;
    int m_appCount = 0;
    QList<LauncherEntry> m_indexed;
    QList<LauncherEntry> m_local;
    bool m_indexing = false;
    // The folders changed while an index was being built: it is built again when that one is in.
    bool m_indexAgain = false;
    QFileSystemWatcher* m_applicationWatch = nullptr;
    QTimer* m_applicationSettle = nullptr;
    QStringList m_applicationFolders;
    std::optional<double> m_indexedAt;
    bool m_recording = false;
    bool m_conflict = false;
    bool m_contextApplied = false;
    // Answers of the worker carry the refresh they belong to; only the latest is stored.
    int m_indexGeneration = 0;
    // The slow search: the rows stored for `m_slowKey`, the one waiting or running, and how to stop it.
    std::optional<QString> m_slowKey;
    QList<LauncherResult> m_slowItems;
    struct SlowSearch {
        QString query;
        std::optional<LauncherCategory> mode;
        QString key;
        bool files = false;
        bool definition = false;
    };
    std::optional<SlowSearch> m_pendingSlow;
    QTimer* m_slowTimer = nullptr;
    std::shared_ptr<std::atomic<bool>> m_slowCancelled;
    int m_slowGeneration = 0;
    bool m_searching = false;
    // Enter pressed while the web search was the top row and the files for the text were still due:
    // held (with its Ctrl) until they answer or `heldEnterLimit` passes.
    std::optional<bool> m_heldEnter;
    QTimer* m_heldEnterTimer = nullptr;
    std::optional<QString> m_failure;
    // The untouched top row of the list shown, kept on top while later rows come in.
    std::optional<QString> m_keptTop;
    std::shared_ptr<LauncherRates> m_rates;
};

} // namespace talvorn
