/*
 * Turns the system's desktop entries into launcher rows, one list for applications and one for
 * settings panels. Both lists walk the same catalogue and share one filter, made from the
 * environment, that drops entries meant for another desktop or whose program is not installed.
 * What passes becomes a result with its actions, wrapped in an entry together with extra words to
 * match. The lists are built independently, so an entry that suits both appears in each, told
 * apart by the prefix of its id.
 */
#include "TALVORN/launcher/search/LauncherApplications.h"

#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

namespace talvorn {

namespace {

// Decides whether an entry's program is present. An entry that names none passes, an absolute path
// must be an executable file, and a bare name is looked for in the given folders.
bool tryExecFound(const QString& tryExec, const QStringList& searchPath) {
    if (tryExec.isEmpty())
        return true;
    if (QFileInfo(tryExec).isAbsolute()) {
        const QFileInfo file(tryExec);
        return file.isFile() && file.isExecutable();
    }
    return !QStandardPaths::findExecutable(tryExec, searchPath).isEmpty();
}

} // namespace

LauncherApplicationFilter LauncherApplicationFilter::fromEnvironment() {
    LauncherApplicationFilter filter;
    // The variable holds a colon-separated list, since a desktop may go by several names. When it
    // is unset the list is empty.
    filter.currentDesktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    filter.executableSearchPath = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return filter;
}

// Matches the whole desktop id, case included and without the ".desktop" ending. It is a second
// way to recognise a browser, for entries that do not declare the WebBrowser category.
bool isKnownWebBrowser(const QString& desktopId) {
    static const QSet<QString> browsers{
        QStringLiteral("firefox-esr"),      QStringLiteral("firefox"),
        QStringLiteral("org.mozilla.firefox"), QStringLiteral("chromium"),
        QStringLiteral("org.chromium.Chromium"), QStringLiteral("google-chrome"),
        QStringLiteral("google-chrome-beta"), QStringLiteral("google-chrome-unstable"),
        QStringLiteral("com.google.Chrome"), QStringLiteral("brave-browser"),
        QStringLiteral("com.brave.Browser"), QStringLiteral("microsoft-edge"),
        QStringLiteral("vivaldi-stable"),   QStringLiteral("opera"),
        QStringLiteral("org.gnome.Epiphany"), QStringLiteral("org.kde.falkon"),
        QStringLiteral("zen"),              QStringLiteral("app.zen_browser.zen"),
    };
    return browsers.contains(desktopId);
}

QList<LauncherEntry> appEntries(const platform::DesktopEntryCatalogue& catalogue,
                                const LauncherApplicationFilter& filter) {
    QList<LauncherEntry> entries;
    for (const platform::DesktopEntry& app : catalogue.entries()) {
        // The plain flags are tested first and the program last, because only that test touches
        // the disk.
        if (app.noDisplay || app.hidden || !app.isApplication || app.path.isEmpty() ||
            !app.isShownIn(filter.currentDesktops) || !tryExecFound(app.tryExec, filter.executableSearchPath))
            continue;
        const QString name = app.displayName();
        // A row without a visible title could not be recognised in the list.
        if (name.trimmed().isEmpty())
            continue;

        QStringList alternatives{app.genericName, app.fullName};
        alternatives += app.keywords;
        // Lets a user type the command instead of the title: "/usr/bin/gimp" adds "gimp".
        if (!app.program.isEmpty())
            alternatives.append(QFileInfo(app.program).fileName());
        QStringList keywords;
        for (const QString& word : std::as_const(alternatives)) {
            // A word equal to the title, ignoring case, would add nothing to match on.
            if (word.compare(name, Qt::CaseInsensitive) != 0)
                keywords.append(word);
        }

        const QUrl url = QUrl::fromLocalFile(app.path);
        LauncherResult result;
        // The path keeps ids apart, as each entry has a file of its own.
        result.id = QStringLiteral("app.") + app.path;
        result.title = name;
        result.section = LauncherSection::results;
        result.icon = {LauncherResult::Icon::Kind::file, app.path};
        result.actions = {LauncherAction{LauncherAction::Open{url}}, LauncherAction{LauncherAction::Reveal{url}}};
        result.kind = QStringLiteral("Application");
        result.category = LauncherCategory::applications;
        result.searchable = isKnownWebBrowser(app.id) || app.categories.contains(QLatin1String("WebBrowser"));
        entries.append(LauncherEntry(std::move(result), keywords));
    }
    return entries;
}

// Unlike appEntries this does not test noDisplay, so panels that are kept out of application menus
// are still listed here.
QList<LauncherEntry> settingsEntries(const platform::DesktopEntryCatalogue& catalogue,
                                     const LauncherApplicationFilter& filter) {
    QList<LauncherEntry> entries;
    QSet<QString> titles;
    for (const platform::DesktopEntry& pane : catalogue.entries()) {
        if (!pane.categories.contains(QLatin1String("Settings")) || pane.hidden || !pane.isApplication ||
            pane.path.isEmpty() || !pane.isShownIn(filter.currentDesktops) ||
            !tryExecFound(pane.tryExec, filter.executableSearchPath))
            continue;
        const QString title = pane.displayName();
        // Of several panels with one title the first in catalogue order stays. The title is
        // recorded only once an entry has passed the filter, so a rejected one never blocks a
        // later namesake.
        if (title.trimmed().isEmpty() || titles.contains(title))
            continue;
        titles.insert(title);

        LauncherResult result;
        result.id = QStringLiteral("settings.") + pane.id;
        result.title = title;
        result.subtitle = QStringLiteral("Settings");
        result.section = LauncherSection::settings;
        result.icon = {LauncherResult::Icon::Kind::file, pane.path};
        // A panel opens by starting its entry, which names it by its id.
        result.actions = {LauncherAction{LauncherAction::Settings{pane.id}}};
        result.kind = QStringLiteral("Settings");
        result.category = LauncherCategory::actions;
        // The id is the one extra word to match, which helps when a panel's title is translated
        // but its id is not.
        entries.append(LauncherEntry(std::move(result), {pane.id}));
    }
    return entries;
}

} // namespace talvorn
