/*
 * Makes launcher entries out of the application's pages, the session commands, the application's
 * own commands and the scripts in the user's folder. Every builder fills a result row in the same
 * way and wraps it with its extra search words. Scripts take one more step: the folder is listed,
 * the start of each file is searched for metadata, and the resulting script records become
 * entries. Nothing is cached here, so a caller sees changed scripts by loading them again. The row
 * ids matter outside this code, since the controller counts use by them.
 */
#include "TALVORN/launcher/search/LauncherCatalogue.h"

#include "TALVORN/kit/RegularFileReader.h"
#include "TALVORN/launcher/commands/LauncherSystemCommand.h"
#include "TALVORN/vocabulary/TalvornDestination.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

namespace talvorn {

namespace {

// The first characters of a regular file, or the empty text for anything else or any failure: the
// kit's reader never waits on a FIFO put in a script's place.
QString boundedText(const QString& path) {
    // A UTF-8 character takes at most four bytes.
    const auto bytes = RegularFileReader::read(path, scriptCharacters * 4);
    // An unreadable file gives empty text, so the script is still listed, under its file name.
    if (!bytes)
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(*bytes);
    // The limit counts UTF-16 units, so a character outside the basic plane takes two of the 4000
    // places.
    return text.left(scriptCharacters);
}

} // namespace

// The page's stable name goes into the id and its title is only shown. Use is counted by id, so
// changing the prefix or a name would make a page lose the rank it has earned.
QList<LauncherEntry> pageEntries() {
    QList<LauncherEntry> entries;
    for (const TalvornDestination page : allDestinations()) {
        if (page == TalvornDestination::home)
            continue;
        LauncherResult row;
        row.id = QStringLiteral("page.") + destinationName(page);
        row.title = destinationTitle(page);
        row.subtitle = QStringLiteral("TALVORN");
        row.section = LauncherSection::results;
        row.icon = {LauncherResult::Icon::Kind::symbol, destinationSymbol(page)};
        row.actions = {LauncherAction{LauncherAction::Page{page}}};
        row.kind = QStringLiteral("TALVORN");
        row.category = LauncherCategory::actions;
        entries.append(LauncherEntry(std::move(row), {}));
    }
    return entries;
}

// The keywords go into the entry and not into the row, so a command is found by them without
// showing them.
QList<LauncherEntry> systemCommandEntries() {
    QList<LauncherEntry> entries;
    for (const LauncherSystemCommand command : allLauncherSystemCommands()) {
        LauncherResult row;
        row.id = QStringLiteral("sys.") + launcherSystemCommandName(command);
        row.title = launcherSystemCommandTitle(command);
        row.subtitle = QStringLiteral("System");
        row.section = LauncherSection::actions;
        row.icon = {LauncherResult::Icon::Kind::symbol, launcherSystemCommandSymbol(command)};
        row.actions = {LauncherAction{LauncherAction::System{command}}};
        row.kind = QStringLiteral("System");
        row.category = LauncherCategory::actions;
        // The row is moved away here and must not be read afterwards.
        entries.append(LauncherEntry(std::move(row), launcherSystemCommandKeywords(command)));
    }
    return entries;
}

// The command travels by name, in the id and in the action, and the application finds it again by
// that name when the row is run.
LauncherEntry commandEntry(const LauncherCommand& command) {
    LauncherResult row;
    row.id = QStringLiteral("cmd.") + command.name;
    row.title = command.title;
    row.subtitle = command.group;
    row.section = LauncherSection::actions;
    row.icon = {LauncherResult::Icon::Kind::symbol, command.symbol};
    row.actions = {LauncherAction{LauncherAction::Command{command.name}}};
    row.kind = QStringLiteral("Command");
    row.category = LauncherCategory::actions;
    return LauncherEntry(std::move(row), {command.label});
}

QString launcherScriptsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/TALVORN/Scripts");
}

// The marker may stand anywhere in a line, so it works behind the comment sign of any script
// language: "# @raycast.title Empty Trash" gives "Empty Trash". An earlier line wins over a later
// one, whichever prefix it uses, and a marker without a value is passed over.
std::optional<QString> scriptValue(const QString& key, const QString& text) {
    const QString forms[] = {QStringLiteral("@raycast.") + key, QStringLiteral("@talvorn.") + key};
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        for (const QString& form : forms) {
            const qsizetype at = line.indexOf(form);
            if (at < 0)
                continue;
            const QString value = trimSpacesAndTabs(line.mid(at + form.size()).toString());
            if (!value.isEmpty())
                return value;
        }
    }
    return std::nullopt;
}

// Reads the files anew at each call, so its cost grows with the folder up to the limit.
QList<LauncherScript> loadScripts(const QString& folder) {
    QList<LauncherScript> scripts;
    const QDir dir(folder);
    // Unsorted: the file system's own listing order.
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        // Dot files are skipped before the limit is looked at, so they take no places.
        if (name.startsWith(QLatin1Char('.')))
            continue;
        // Tested before the file is opened, so at most 200 files are read, however many the folder
        // holds.
        if (scripts.size() >= mostScripts)
            break;
        const QString path = dir.filePath(name);
        const QString text = boundedText(path);
        LauncherScript script;
        script.url = QUrl::fromLocalFile(path);
        // Without a title line the name loses its last suffix only: "backup.tar.sh" is listed as
        // "backup.tar".
        script.title = scriptValue(QStringLiteral("title"), text).value_or(QFileInfo(name).completeBaseName());
        script.icon = scriptValue(QStringLiteral("icon"), text);
        scripts.append(std::move(script));
    }
    return scripts;
}

// The local path makes the id, so a renamed script starts again without its earlier use.
LauncherEntry scriptEntry(const LauncherScript& script) {
    LauncherResult row;
    row.id = QStringLiteral("script.") + script.url.toLocalFile();
    row.title = script.title;
    row.subtitle = QStringLiteral("Script");
    row.section = LauncherSection::actions;
    row.icon = script.icon ? LauncherResult::Icon{LauncherResult::Icon::Kind::emoji, *script.icon}
                           : LauncherResult::Icon{LauncherResult::Icon::Kind::symbol, QStringLiteral("terminal")};
    // Running comes first and is what Enter does; showing the file in its folder is the second
    // action.
    row.actions = {LauncherAction{LauncherAction::Script{script.url}}, LauncherAction{LauncherAction::Reveal{script.url}}};
    row.kind = QStringLiteral("Script");
    row.category = LauncherCategory::actions;
    return LauncherEntry(std::move(row), {});
}

} // namespace talvorn
