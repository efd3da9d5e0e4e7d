/*
 * Compares the names of entries in the user's data folders with the ids of installed applications,
 * and groups what no application claims. installedIDs() builds the set that find() needs; find()
 * then filters each direct child of the searched folders by name, by installed id and by being a
 * real entry, measures it, and merges nested ids. Nothing is moved or deleted here:
 * isSafeToTrash() only answers whether an item may be moved. The functions share no state beyond
 * the constant lists, and the user's paths come from the Home they are given.
 */
#include "TALVORN/apps/leftovers/LeftoverFinder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <algorithm>

#include <sys/stat.h>

namespace talvorn {

namespace {

// Endings that settings and log files add to an id; bundleIdentifier() cuts them off before it
// judges the name.
const QStringList kEntrySuffixes = {QStringLiteral(".conf"), QStringLiteral(".ini"), QStringLiteral(".json"),
                                    QStringLiteral(".log")};
// The desktop's own data, shared groups, and TALVORN's own.
const QStringList kExcludedPrefixes = {QStringLiteral("org.freedesktop."), QStringLiteral("org.gtk."),
                                       QStringLiteral("ca.desrt."),       QStringLiteral("group."),
                                       QStringLiteral("app.talvorn"),     QStringLiteral("systemgroup.")};
// Libraries whose folders carry their own ids rather than an application's.
const QStringList kLibraryPrefixes = {
    "com.amplitude.",   "com.segment.",     "com.firebase.",    "com.google.firebase", "com.google.gmp",
    "com.google.keystone", "com.google.gtm", "com.crashlytics", "io.branch.",         "com.telemetrydeck.",
    "io.sentry",        "com.mixpanel",     "com.microsoft.appcenter", "org.sparkle-project.", "com.github.electron",
    "org.swift.",       "com.hackemist.",   "com.onevcat.",     "com.plausiblelabs.", "com.bugsnag",
    "com.revenuecat",   "com.posthog",      "com.datadoghq",    "com.instabug",       "com.appsflyer",
    "com.adjust.",      "com.facebook.sdk", "org.cocoapods",    "com.apphud",         "com.heap.",
    "io.embrace",       "com.newrelic",     "com.launchdarkly", "com.optimizely",     "com.braze",
    "com.onesignal",    "com.urbanairship", "io.realm",         "org.webkit",         "com.paddle.",
    "com.devmate.",     "io.fabric.",       "com.squareup.",    "com.stripe.",        "com.airbnb.lottie",
    "com.getsentry"};
// displayName() compares these with lower-cased parts, so a word written here with a capital would
// never match. The prefix lists above are matched against a lower-cased name and need the same
// care.
const QSet<QString> kGenericWords = {"app",     "data",    "cache",   "caches", "storage", "network",
                                     "default", "settings", "prefs",  "lite",   "mac",     "macos",
                                     "desktop", "helper",  "agent",   "launcher", "crash_report"};

// Lists one level only, hidden entries and dangling links included. A folder that doesn't exist
// gives an empty list, so callers don't check first.
QStringList childNames(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

// Unmeasured items count as zero, so a group of containers alone totals 0; whoever shows the sum
// must look at `bytes` to tell that from an empty folder.
qint64 LeftoverGroup::totalBytes() const {
    qint64 total = 0;
    for (const LeftoverItem& item : items)
        total += item.bytes.value_or(0);
    return total;
}

LeftoverFinder::Home LeftoverFinder::Home::current() {
    Home home;
    home.home = QDir::homePath();
    auto xdg = [&](const char* name, const QString& fallback) {
        const QString value = qEnvironmentVariable(name);
        // An unset, empty or relative value falls back to the default under the home folder, as
        // the XDG rules ask. Cleaning drops a trailing slash, so "/data/config/" becomes
        // "/data/config".
        return value.startsWith(QLatin1Char('/')) ? QDir::cleanPath(value) : home.home + fallback;
    };
    home.configHome = xdg("XDG_CONFIG_HOME", QStringLiteral("/.config"));
    home.dataHome = xdg("XDG_DATA_HOME", QStringLiteral("/.local/share"));
    home.cacheHome = xdg("XDG_CACHE_HOME", QStringLiteral("/.cache"));
    home.stateHome = xdg("XDG_STATE_HOME", QStringLiteral("/.local/state"));
    return home;
}

// Both find() and isSafeToTrash() go by this list: a folder added here is searched and its entries
// may also be moved to the Trash. `kind` is the text the user sees.
QList<LeftoverFinder::Location> LeftoverFinder::Home::locations() const {
    return {{configHome, QStringLiteral("Settings"), true},
            {dataHome, QStringLiteral("App data"), true},
            {cacheHome, QStringLiteral("Cache"), true},
            {home + QStringLiteral("/.var/app"), QStringLiteral("Container"), false},
            {stateHome, QStringLiteral("Saved state"), true}};
}

// Errs towards too many ids, since a superfluous one merely hides a leftover while a lacking one
// would offer a living application's data. `root` is put before the system paths only;
// `applicationFolders` are used as given.
QSet<QString> LeftoverFinder::installedIDs(const QSet<QString>& known, const Home& home,
                                           const QStringList& applicationFolders, const QString& root) {
    QSet<QString> ids = known;
    auto under = [&](const QString& path) { return QDir::cleanPath(root) == QLatin1String("/") ? path : root + path; };
    // Flatpaks of every installation, snaps, and every entry's id, hidden and shadowed ones included:
    // the data of an installed application is never a leftover.
    for (const QString& installation : {home.dataHome + QStringLiteral("/flatpak/app"), under(QStringLiteral("/var/lib/flatpak/app"))})
        for (const QString& id : childNames(installation))
            ids.insert(id);
    for (const QString& snap : childNames(under(QStringLiteral("/snap"))))
        ids.insert(snap);
    for (const QString& folder : applicationFolders) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        int seen = 0;
        // Bounds the walk for each folder separately, at 19,999 entries.
        while (it.hasNext() && ++seen < 20000) {
            const QString path = it.next();
            // Cuts the folder with its slash and the eight characters of ".desktop", then joins
            // subfolders with hyphens as the desktop entry rules do: "kde/viewer.desktop" gives
            // "kde-viewer".
            QString id = path.mid(folder.size() + 1);
            id.chop(8);
            ids.insert(id.replace(QLatin1Char('/'), QLatin1Char('-')));
        }
    }
    // Flatpak applications that run now, told by their cgroup.
    for (const QString& pid : childNames(under(QStringLiteral("/proc")))) {
        // Only the numeric names in /proc are processes.
        if (pid.isEmpty() || !pid.front().isDigit())
            continue;
        QFile cgroup(under(QStringLiteral("/proc/") + pid + QStringLiteral("/cgroup")));
        // A process may end between the listing and this line, so a file that won't open is passed
        // over.
        if (!cgroup.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = cgroup.read(4096);
        const qsizetype at = text.indexOf("app-flatpak-");
        if (at >= 0) {
            const QByteArray rest = text.mid(at + 12);
            // Searches backwards from ".scope", so hyphens within the id survive:
            // "app-flatpak-org.gnome.Maps-1234.scope" leaves "org.gnome.Maps-1234.scope", whose
            // last hyphen before ".scope" is at 14, and the first 14 characters are
            // "org.gnome.Maps".
            const qsizetype end = rest.lastIndexOf('-', rest.indexOf(".scope"));
            if (end > 0)
                ids.insert(QString::fromUtf8(rest.left(end)));
        }
    }
    return ids;
}

// Returns the id with its capitals kept, or nothing as soon as one test fails. Since everything
// that passes may be offered for removal, loosening a test widens what users are invited to throw
// away.
std::optional<QString> LeftoverFinder::bundleIdentifier(const QString& entryName) {
    QString name = entryName;
    for (const QString& suffix : kEntrySuffixes)
        if (name.endsWith(suffix))
            name.chop(suffix.size());
    const QStringList parts = name.split(QLatin1Char('.'));
    // Two parts are too few to tell an id from an ordinary file name: "notes.old" fails,
    // "org.example.Editor" passes.
    if (parts.size() < 3 || parts.size() > 8 || name.size() > 160)
        return std::nullopt;
    for (const QString& part : parts) {
        // Two dots in a row, or one at either end, leave an empty part.
        if (part.isEmpty())
            return std::nullopt;
        for (const QChar c : part)
            if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
                return std::nullopt;
    }
    // The first part has to look like a top-level domain: "org" passes, "lib64" fails for its
    // digits.
    if (parts.front().size() > 6 || !std::all_of(parts.front().begin(), parts.front().end(), [](QChar c) { return c.isLetter(); }))
        return std::nullopt;
    const QString lower = name.toLower();
    for (const QString& prefix : kExcludedPrefixes + kLibraryPrefixes)
        if (lower.startsWith(prefix))
            return std::nullopt;
    // Long parts with four or more digits are taken for generated names: "a1b2c3d4e5" and
    // "Studio2024" are refused, while "Tool2024", with eight characters, passes.
    for (const QString& part : parts)
        if (part.size() >= 10 && std::count_if(part.begin(), part.end(), [](QChar c) { return c.isNumber(); }) > 3)
            return std::nullopt;
    return name;
}

// An id is claimed by an equal one, by one it extends or that extends it, or by any from the same
// vendor: with "org.example.Editor" installed, "org.example.viewer" counts as installed too. The
// dot closing each prefix keeps "org.example" from matching "org.examples.Editor". Case is ignored
// throughout.
bool LeftoverFinder::isStillInstalled(const QString& id, const QSet<QString>& installed) {
    const QString c = id.toLower();
    const QStringList parts = c.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    const QString vendor = parts.size() >= 2 ? parts[0] + QLatin1Char('.') + parts[1] + QLatin1Char('.') : QString();
    for (const QString& known : installed) {
        const QString i = known.toLower();
        if (i == c || c.startsWith(i + QLatin1Char('.')) || i.startsWith(c + QLatin1Char('.')) ||
            (!vendor.isEmpty() && i.startsWith(vendor)))
            return true;
    }
    return false;
}

// Counts the space taken on disk, not the file length: st_blocks is in units of 512 bytes, so 8
// blocks are 4096 bytes. lstat() measures a link itself rather than its target, and the iterator
// doesn't descend into linked folders. A path that can't be read gives 0.
qint64 LeftoverFinder::allocatedSize(const QString& path) {
    struct stat facts {};
    if (::lstat(QFile::encodeName(path).constData(), &facts) != 0)
        return 0;
    if (!S_ISDIR(facts.st_mode))
        return qint64(facts.st_blocks) * 512;
    qint64 total = qint64(facts.st_blocks) * 512;
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    qint64 counted = 0;
    while (it.hasNext()) {
        const QString entry = it.next();
        // Past the limit the sum so far is returned, so for huge folders the size is a lower
        // bound.
        if (++counted > maximumMeasuredEntries)
            break;
        if (::lstat(QFile::encodeName(entry).constData(), &facts) == 0)
            total += qint64(facts.st_blocks) * 512;
    }
    return total;
}

QList<LeftoverGroup> LeftoverFinder::find(const QSet<QString>& installed, const Home& home) {
    QStringList order;
    QHash<QString, QList<LeftoverItem>> byId;
    for (const Location& location : home.locations()) {
        for (const QString& name : childNames(location.folder)) {
            if (name.startsWith(QLatin1Char('.')))
                continue;
            const std::optional<QString> id = bundleIdentifier(name);
            if (!id || isStillInstalled(*id, installed))
                continue;
            const QString path = location.folder + QLatin1Char('/') + name;
            const QFileInfo entry(path);
            // A link holds no data of its own, and what it points to may belong to something else.
            if (entry.isSymLink() || (!entry.exists()))
                continue;
            // `order` remembers ids as first met, because a QHash has no dependable order. Entries
            // with the same id from several folders share one list.
            if (!byId.contains(*id))
                order << *id;
            // Measuring walks a whole tree, so it comes after all the filters.
            byId[*id] << LeftoverItem{path, *id, location.kind,
                                      location.measured ? std::optional<qint64>(allocatedSize(path)) : std::nullopt};
        }
    }
    // Nested ids merge into the shortest one they extend: a component under an app under a vendor.
    QStringList longestFirst = order;
    std::stable_sort(longestFirst.begin(), longestFirst.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    // Walks the sorted copy because `order` shrinks on the way. With "org.a.b", "org.a.b.c" and
    // "org.a.b.c.d", the longest goes straight to "org.a.b", and "org.a.b.c" follows. Items keep
    // their own bundleID; only the group bears the shortest.
    for (const QString& k : longestFirst) {
        QString shortest;
        for (const QString& p : order)
            if (p != k && byId.contains(p) && k.startsWith(p + QLatin1Char('.')) && (shortest.isEmpty() || p.size() < shortest.size()))
                shortest = p;
        if (!shortest.isEmpty()) {
            byId[shortest] += byId.take(k);
            order.removeOne(k);
        }
    }
    QList<LeftoverGroup> groups;
    for (const QString& id : order) {
        LeftoverGroup group{id, byId.value(id)};
        std::sort(group.items.begin(), group.items.end(), [](const LeftoverItem& a, const LeftoverItem& b) { return a.path < b.path; });
        groups << group;
    }
    // Largest first, with the id settling ties so that equal sizes don't change places between
    // scans. Groups of containers alone total 0 and come last.
    std::sort(groups.begin(), groups.end(), [](const LeftoverGroup& a, const LeftoverGroup& b) {
        if (a.totalBytes() != b.totalBytes())
            return a.totalBytes() > b.totalBytes();
        return a.bundleID < b.bundleID;
    });
    return groups;
}

// Works from the disk as it is now, not as find() saw it. Cleaning comes first, so a path with
// ".." is judged by where it leads, and only a direct child of a searched folder passes.
bool LeftoverFinder::isSafeToTrash(const LeftoverItem& item, const Home& home) {
    const QString clean = QDir::cleanPath(item.path);
    const QFileInfo info(clean);
    bool inLocation = false;
    for (const Location& location : home.locations())
        inLocation |= QDir::cleanPath(info.path()) == QDir::cleanPath(location.folder);
    if (!inLocation || info.isSymLink() || !info.exists())
        return false;
    // The canonical path has all links resolved, so any linked folder on the way makes the two
    // differ and the item is refused.
    return info.canonicalFilePath() == clean;
}

// Takes the last part that isn't a generic word, never the first part of several:
// "org.example.Editor.helper" gives "Editor", "com.example.my-notes" gives "my notes". If all the
// others are generic, as in "com.app.data", the last one stays.
QString LeftoverFinder::displayName(const QString& bundleID) {
    const QStringList parts = bundleID.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return bundleID;
    QString chosen = parts.last();
    if (parts.size() > 1) {
        for (qsizetype i = parts.size() - 1; i >= 1; --i) {
            if (!kGenericWords.contains(parts[i].toLower())) {
                chosen = parts[i];
                break;
            }
        }
    } else {
        chosen = parts.front();
    }
    chosen.replace(QLatin1Char('-'), QLatin1Char(' '));
    chosen.replace(QLatin1Char('_'), QLatin1Char(' '));
    return chosen;
}

} // namespace talvorn
