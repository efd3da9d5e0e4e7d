#pragma once

#include "TALVORN/launcher/commands/LauncherSystemCommand.h"
#include "TALVORN/vocabulary/TalvornDestination.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <cstdint>
#include <optional>
#include <variant>

namespace talvorn {

// The group a launcher row is listed under. Its text form is also the group's title.
enum class LauncherSection {
    calculator,
    results,
    clipboard,
    emoji,
    files,
    web,
    settings,
    actions,
    windows,
    running,
    bookmarks,
    snippets,
    definition,
};

QString launcherSectionTitle(LauncherSection section);
// Exactly one of the titles; any other text names no group.
std::optional<LauncherSection> launcherSectionFromTitle(const QString& title);

inline size_t qHash(LauncherSection section, size_t seed = 0) noexcept {
    return ::qHash(launcherSectionTitle(section), seed);
}

// The launcher's category filter; the numbers are stored and keyed on, so they never change.
enum class LauncherCategory {
    applications = 1,
    files = 2,
    actions = 3,
    clipboard = 4,
    emoji = 5,
};

std::optional<LauncherCategory> launcherCategoryFromRaw(int raw);

// What a timer row asks of the timer.
struct TimerCommand {
    struct Countdown {
        double seconds = 0;
        bool operator==(const Countdown&) const = default;
    };
    struct Stopwatch {
        bool operator==(const Stopwatch&) const = default;
    };
    struct Focus {
        bool operator==(const Focus&) const = default;
    };
    struct Stop {
        bool operator==(const Stop&) const = default;
    };
    std::variant<Countdown, Stopwatch, Focus, Stop> value;
    bool operator==(const TimerCommand&) const = default;
};

// What a launcher row does. Every case carries its payload; two actions are equal when they are the
// same case with equal payloads.
struct LauncherAction {
    struct Open { QUrl url; bool operator==(const Open&) const = default; };
    struct Reveal { QUrl url; bool operator==(const Reveal&) const = default; };
    struct Copy {
        QString text;
        // What the text is, named in the action's title where a row copies more than one thing.
        QString what = {};
        bool operator==(const Copy&) const = default;
    };
    struct Paste { QString text; bool operator==(const Paste&) const = default; };
    struct Page { TalvornDestination destination; bool operator==(const Page&) const = default; };
    struct Script { QUrl url; bool operator==(const Script&) const = default; };
    struct ClipboardEntry { QUuid record; bool operator==(const ClipboardEntry&) const = default; };
    struct System { LauncherSystemCommand command; bool operator==(const System&) const = default; };
    struct AddTodo { QString text; bool operator==(const AddTodo&) const = default; };
    struct Settings { QString url; bool operator==(const Settings&) const = default; };
    struct Shortcut { QString name; bool operator==(const Shortcut&) const = default; };
    struct Window {
        std::uint32_t window = 0;
        std::int32_t pid = 0;
        bool operator==(const Window&) const = default;
    };
    struct Quit { std::int32_t pid = 0; bool operator==(const Quit&) const = default; };
    struct ForceQuit {
        std::int32_t pid = 0;
        // When the process the row was made for started (seconds since 1970): a later process that
        // reuses the pid is never ended in its place.
        std::optional<double> startedAt;
        bool operator==(const ForceQuit&) const = default;
    };
    struct Snippet { QUuid snippet; bool operator==(const Snippet&) const = default; };
    struct OpenIn {
        QUrl url;
        // The application to open it with; empty for the default one.
        QString application;
        bool operator==(const OpenIn&) const = default;
    };
    struct Define { QString word; bool operator==(const Define&) const = default; };
    struct Timer { TimerCommand command; bool operator==(const Timer&) const = default; };
    struct AddNote { QString text; bool operator==(const AddNote&) const = default; };
    // One of the application's own commands (the radial menu's), by its stored name.
    struct Command { QString command; bool operator==(const Command&) const = default; };

    using Value = std::variant<Open, Reveal, Copy, Paste, Page, Script, ClipboardEntry, System, AddTodo,
                               Settings, Shortcut, Window, Quit, ForceQuit, Snippet, OpenIn, Define, Timer,
                               AddNote, Command>;
    Value value;

    // The label the row's action list shows for it.
    QString title() const;
    bool operator==(const LauncherAction&) const = default;
};

// One row of the launcher's list.
struct LauncherResult {
    // What is drawn at the row's start.
    struct Icon {
        enum class Kind { file, symbol, emoji, color };
        Kind kind = Kind::symbol;
        // A path, a symbol name, the emoji itself or a colour in hexadecimal.
        QString text;
        bool operator==(const Icon&) const = default;
    };

    // Stable identity: a source's prefix and a key ("app." and the entry's path). Usage and the
    // selection keep rows by it.
    QString id;
    QString title;
    std::optional<QString> subtitle;
    LauncherSection section = LauncherSection::results;
    Icon icon;
    // Larger ranks earlier. Catalogue rows are built with 0 and scored by result building.
    double score = 0;
    // The first is the row's main action.
    QList<LauncherAction> actions;
    // A short label of what the row is ("Application", "Bookmark", "Web" …).
    QString kind;
    // The category filter the row is also shown under; none: only without a filter.
    std::optional<LauncherCategory> category;
    // An application row of a web browser, in which a typed web search can be opened.
    bool searchable = false;

    bool operator==(const LauncherResult&) const = default;
};

} // namespace talvorn
