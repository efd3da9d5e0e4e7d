/*
 * Collects the bookmarks of Chromium-family browsers from their JSON files and turns them into
 * launcher rows. A list of browser folders is built first; the profiles of those folders are then
 * read in turn into one flat list of raw records, and a second pass checks the addresses, drops
 * repeats and builds the rows. The record limit applies to the raw list, so records that are
 * filtered out later have used up a place too. That list is handed from step to step and no result
 * is kept between calls.
 */
#include "TALVORN/launcher/search/LauncherBookmarks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>
#include <array>

namespace talvorn {

namespace {

// Counted over the browsers together: a first browser with 4000 records leaves no room for the
// next one.
constexpr qsizetype mostRecords = 4000;
constexpr qsizetype mostProfiles = 6;
// In bytes. A file of exactly this size is still read; one byte more and the whole file is
// skipped.
constexpr qint64 largestFile = 19'999'999;

// A bookmark as the file spells it, before its address has been checked.
struct Record {
    QString name;
    QString url;
    QString desktopId;
};

// Only regular files of bounded size are read: a FIFO or a device in a profile would hang the read.
std::optional<QByteArray> readBounded(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > largestFile)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than allowed is asked for, so a file that grew after the size check shows up
    // as too long instead of being cut in the middle of its JSON.
    QByteArray content = file.read(largestFile + 1);
    if (content.size() > largestFile)
        return std::nullopt;
    return content;
}

// Walks a bookmark folder depth first, so records keep the order of the file. The limit is tested
// on entry, which also ends the recursion quickly once the list is full.
void visit(const QJsonObject& node, const QString& desktopId, QList<Record>& records) {
    if (records.size() >= mostRecords)
        return;
    if (node.value(QLatin1String("type")).toString() == QLatin1String("url")) {
        const QJsonValue url = node.value(QLatin1String("url"));
        const QJsonValue name = node.value(QLatin1String("name"));
        if (url.isString() && name.isString())
            records.append({name.toString(), url.toString(), desktopId});
    }
    const QJsonValue children = node.value(QLatin1String("children"));
    if (!children.isArray())
        return;
    for (const QJsonValue& child : children.toArray()) {
        if (child.isObject())
            visit(child.toObject(), desktopId, records);
    }
}

// Appends what the browser's profiles hold to the shared list. A missing folder lists no names,
// and a file that is missing, too large or not a JSON object is passed over without stopping the
// others.
void readBrowser(const LauncherBookmarkLocations::Browser& browser, QList<Record>& records) {
    QStringList profiles;
    const QStringList names = QDir(browser.folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        if (name == QLatin1String("Default") || name.startsWith(QLatin1String("Profile ")))
            profiles.append(name);
    }
    // The browser's own folder, where Opera keeps its file.
    profiles.append(QString());
    // The browser's own folder was appended last, so six or more profile folders leave no place
    // for it. The listing is unsorted, so the file system decides which profiles come first.
    profiles = profiles.mid(0, mostProfiles);

    for (const QString& profile : std::as_const(profiles)) {
        const QString path = profile.isEmpty() ? browser.folder + QStringLiteral("/Bookmarks")
                                               : browser.folder + QLatin1Char('/') + profile + QStringLiteral("/Bookmarks");
        const std::optional<QByteArray> content = readBounded(path);
        if (!content)
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(*content);
        if (!document.isObject())
            continue;
        // A file without "roots" gives an empty object here, and the loop below does nothing.
        const QJsonObject roots = document.object().value(QLatin1String("roots")).toObject();
        for (const QJsonValue& root : roots) {
            if (records.size() >= mostRecords)
                break;
            // Plain values can sit beside the folders under "roots"; they have no children to
            // walk.
            if (root.isObject())
                visit(root.toObject(), browser.desktopId, records);
        }
    }
}

// A well-formed http:// or https:// address naming a host, spelled as it is stored: strict mode alone
// takes "https:/.www.debian.org/", a path with no host, and a scheme written in capitals.
bool isWebAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return address.startsWith(QLatin1String("http://")) || address.startsWith(QLatin1String("https://"));
}

// Tells addresses that belong to a login exchange, by their path or their query. The path parts
// match anywhere, so "/account/login/step2" counts as well as "/login".
bool isSignIn(const QUrl& url) {
    static const std::array<QLatin1StringView, 8> paths{
        QLatin1StringView("/login"), QLatin1StringView("/signin"), QLatin1StringView("/sign-in"),
        QLatin1StringView("/oauth"), QLatin1StringView("/authorize"), QLatin1StringView("/callback"),
        QLatin1StringView("/sso"),   QLatin1StringView("/u/login")};
    const QString path = url.path().toLower();
    const QString query = url.query().toLower();
    return std::any_of(paths.cbegin(), paths.cend(), [&path](QLatin1StringView part) { return path.contains(part); }) ||
           query.contains(QLatin1String("state=")) || query.contains(QLatin1String("redirect_uri="));
}

QString title(const Record& record, const QUrl& url) {
    const QString host = url.host();
    if (!record.name.isEmpty() && !record.name.contains(QLatin1Char('?')) &&
        (host.isEmpty() || !record.name.startsWith(host)))
        return record.name;
    QString made = host.isEmpty() ? record.url : host;
    made.remove(QLatin1String("www."));
    if (url.path() != QLatin1String("/"))
        made += url.path();
    return made;
}

} // namespace

// Builds the paths without looking at the disk; folders that do not exist drop out when they are
// read.
LauncherBookmarkLocations LauncherBookmarkLocations::forHome(const QString& home, const QString& configHome) {
    struct Known {
        const char* folder;
        const char* desktopId;
        const char* flatpakId;
    };
    static const Known known[] = {
        {"google-chrome", "google-chrome", "com.google.Chrome"},
        {"chromium", "chromium", "org.chromium.Chromium"},
        {"BraveSoftware/Brave-Browser", "brave-browser", "com.brave.Browser"},
        {"microsoft-edge", "microsoft-edge", "com.microsoft.Edge"},
        {"vivaldi", "vivaldi-stable", "com.vivaldi.Vivaldi"},
        {"opera", "opera", "com.opera.Opera"},
    };
    LauncherBookmarkLocations locations;
    for (const Known& browser : known) {
        locations.browsers.append({configHome + QLatin1Char('/') + QLatin1String(browser.folder),
                                   QString::fromLatin1(browser.desktopId)});
    }
    // A second pass, so that the Flatpak folders come after the ordinary ones: when both hold an
    // address, the record read first makes the row. The Flatpak id serves as folder name and as
    // desktop-file id.
    for (const Known& browser : known) {
        locations.browsers.append({home + QStringLiteral("/.var/app/") + QLatin1String(browser.flatpakId) +
                                       QStringLiteral("/config/") + QLatin1String(browser.folder),
                                   QString::fromLatin1(browser.flatpakId)});
    }
    locations.browsers.append(
        {home + QStringLiteral("/snap/chromium/common/chromium"), QStringLiteral("chromium_chromium")});
    return locations;
}

LauncherBookmarkLocations LauncherBookmarkLocations::fromEnvironment() {
    const QString home = QDir::homePath();
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG base directory rules have relative paths ignored, so one is treated like an unset
    // variable.
    if (configHome.isEmpty() || !QDir::isAbsolutePath(configHome))
        configHome = home + QStringLiteral("/.config");
    return forHome(home, configHome);
}

// Without a catalogue, or when the browser is not found in it, the row gets the globe symbol and
// is otherwise the same.
QList<LauncherEntry> bookmarkEntries(const LauncherBookmarkLocations& locations,
                                     const platform::DesktopEntryCatalogue* catalogue) {
    QList<Record> records;
    for (const LauncherBookmarkLocations::Browser& browser : locations.browsers) {
        if (records.size() >= mostRecords)
            break;
        readBrowser(browser, records);
    }

    QList<LauncherEntry> entries;
    QSet<QString> seen;
    for (const Record& record : std::as_const(records)) {
        if (!isWebAddress(record.url))
            continue;
        const QUrl url(record.url, QUrl::StrictMode);
        // Compared as stored text, so two spellings of one page, with and without a final slash,
        // give two rows.
        if (seen.contains(record.url))
            continue;
        seen.insert(record.url);
        if (isSignIn(url))
            continue;

        const platform::DesktopEntry* browser = catalogue != nullptr ? catalogue->find(record.desktopId) : nullptr;
        LauncherResult result;
        result.id = QStringLiteral("bookmark.") + record.url;
        result.title = title(record, url);
        if (!url.host().isEmpty())
            result.subtitle = url.host();
        result.section = LauncherSection::bookmarks;
        result.icon = browser != nullptr ? LauncherResult::Icon{LauncherResult::Icon::Kind::file, browser->path}
                                         : LauncherResult::Icon{LauncherResult::Icon::Kind::symbol, QStringLiteral("globe")};
        // The first action is what Enter does, the second what Ctrl+Enter does. Copy takes the
        // stored text, not the parsed address written out again.
        result.actions = {LauncherAction{LauncherAction::Open{url}}, LauncherAction{LauncherAction::Copy{record.url}}};
        result.kind = QStringLiteral("Bookmark");
        entries.append(LauncherEntry(std::move(result), {url.host()}));
    }
    return entries;
}

} // namespace talvorn
