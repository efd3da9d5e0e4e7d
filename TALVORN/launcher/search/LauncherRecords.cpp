/*
 * Gives launcher sections, categories and actions their text or typed form. Section titles and the
 * lookup back from a title share one table, so a title and its section convert both ways. Action
 * titles come from visiting the action's variant, where a few cases look into their payload to
 * choose the words. Nothing here keeps changing state.
 */
#include "TALVORN/launcher/search/LauncherRecords.h"

#include <array>
#include <utility>

namespace talvorn {

namespace {

// Searched by value in both directions, so the order of rows is free but titles must differ. The
// header also hashes a section by its title. A new section needs a row here and a larger array
// size; without a row its title is empty and no text leads back to it.
constexpr std::array<std::pair<LauncherSection, const char*>, 13> sectionTitles{{
    {LauncherSection::calculator, "Calculator"},
    {LauncherSection::results, "Results"},
    {LauncherSection::clipboard, "Clipboard"},
    {LauncherSection::emoji, "Emoji"},
    {LauncherSection::files, "Files"},
    {LauncherSection::web, "Web"},
    {LauncherSection::settings, "Settings"},
    {LauncherSection::actions, "Actions"},
    {LauncherSection::windows, "Windows"},
    {LauncherSection::running, "Running Apps"},
    {LauncherSection::bookmarks, "Bookmarks"},
    {LauncherSection::snippets, "Snippets"},
    {LauncherSection::definition, "Dictionary"},
}};

// Merges the lambdas given to std::visit into one callable with an overload for each. A variant
// case that no lambda accepts stops the build, so a new action cannot be left without a title
// unnoticed.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

} // namespace

QString launcherSectionTitle(LauncherSection section) {
    for (const auto& [candidate, title] : sectionTitles) {
        if (candidate == section)
            return QString::fromLatin1(title);
    }
    return {};
}

// The comparison is exact and heeds case: "Running Apps" gives the running section, "running apps"
// gives nothing.
std::optional<LauncherSection> launcherSectionFromTitle(const QString& title) {
    for (const auto& [section, candidate] : sectionTitles) {
        if (title == QLatin1String(candidate))
            return section;
    }
    return std::nullopt;
}

// Accepts 1 to 5, so 0 and 6 give nothing. The check relies on the categories being numbered
// without gaps from applications to emoji; one added after emoji needs the upper bound moved.
std::optional<LauncherCategory> launcherCategoryFromRaw(int raw) {
    if (raw < static_cast<int>(LauncherCategory::applications) || raw > static_cast<int>(LauncherCategory::emoji))
        return std::nullopt;
    return static_cast<LauncherCategory>(raw);
}

QString LauncherAction::title() const {
    return std::visit(
        Overloaded{
            [](const Open& open) {
                // Tested first because the path alone cannot tell a web address from a file: an
                // https address ending in ".desktop" still opens in the browser.
                if (!open.url.isLocalFile())
                    return QStringLiteral("Open in Browser");
                // Applications are known here by their desktop entries.
                if (open.url.path().endsWith(QLatin1String(".desktop")))
                    return QStringLiteral("Open Application");
                return QStringLiteral("Open");
            },
            [](const Reveal&) { return QStringLiteral("Show in Files"); },
            [](const Copy& copy) { return copy.what.isEmpty() ? QStringLiteral("Copy") : QStringLiteral("Copy ") + copy.what; },
            [](const Paste&) { return QStringLiteral("Paste"); },
            [](const Page&) { return QStringLiteral("Open in TALVORN"); },
            [](const Script&) { return QStringLiteral("Run Script"); },
            [](const ClipboardEntry&) { return QStringLiteral("Paste"); },
            [](const System&) { return QStringLiteral("Run"); },
            [](const Command&) { return QStringLiteral("Run"); },
            [](const AddTodo&) { return QStringLiteral("Add To-Do"); },
            [](const Settings&) { return QStringLiteral("Open in Settings"); },
            [](const Shortcut&) { return QStringLiteral("Run Shortcut"); },
            [](const Window&) { return QStringLiteral("Switch to Window"); },
            [](const Quit&) { return QStringLiteral("Quit"); },
            [](const ForceQuit&) { return QStringLiteral("Force Quit"); },
            [](const Snippet&) { return QStringLiteral("Paste Snippet"); },
            [](const OpenIn&) { return QStringLiteral("Search"); },
            [](const Define&) { return QStringLiteral("Open in Dictionary"); },
            [](const Timer& timer) {
                // Countdown, Stopwatch and Focus all begin something and share "Start".
                return std::holds_alternative<TimerCommand::Stop>(timer.command.value) ? QStringLiteral("Stop")
                                                                                      : QStringLiteral("Start");
            },
            [](const AddNote&) { return QStringLiteral("Save Note"); },
        },
        value);
}

} // namespace talvorn
