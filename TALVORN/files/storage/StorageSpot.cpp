/*
 * Builds the list of places on disk whose size is worth knowing, from the user's folders and a few
 * environment variables. `Places::current()` gathers those facts from the running system, and
 * `catalog()` turns them into spots without looking at the disk, so a listed path need not exist.
 * Because `catalog()` depends only on the `Places` it is given, made-up places yield a predictable
 * list. The group functions convert between groups and their names, and rely on one shared order.
 */
#include "TALVORN/files/storage/StorageSpot.h"

#include "TALVORN/output/StoredChoice.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace talvorn {

namespace {

// Compares text only, so both paths must be cleaned first. The added slash keeps /home/u/Music2
// from counting as inside /home/u/Music. The root needs its own test, since appending a slash to
// it would give a prefix of two slashes that no clean path starts with.
bool inside(const QString& path, const QString& folder) {
    return path == folder || folder == QLatin1String("/") || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

StorageSpot::Places StorageSpot::Places::current() {
    Places places;
    places.home = QDir::homePath();
    const std::pair<const char*, QStandardPaths::StandardLocation> folders[] = {
        {"DESKTOP", QStandardPaths::DesktopLocation},     {"DOCUMENTS", QStandardPaths::DocumentsLocation},
        {"DOWNLOAD", QStandardPaths::DownloadLocation},   {"PICTURES", QStandardPaths::PicturesLocation},
        {"MUSIC", QStandardPaths::MusicLocation},         {"VIDEOS", QStandardPaths::MoviesLocation}};
    // A location Qt cannot determine is stored as an empty string, which `catalog()` replaces with
    // a default folder under the home.
    for (const auto& [name, location] : folders)
        places.userFolders.insert(QString::fromLatin1(name), QStandardPaths::writableLocation(location));
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Variables that are not set are left out, and `catalog()` reads a missing one as empty, so
    // unset and empty behave alike there.
    for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "HF_HOME", "HF_HUB_CACHE", "OLLAMA_MODELS"})
        if (environment.contains(QString::fromLatin1(name)))
            places.environment.insert(QString::fromLatin1(name), environment.value(QString::fromLatin1(name)));
    // Only the last part of the application's cache path is kept, because `catalog()` needs the
    // name of the folder, not its place.
    places.ownCacheName = QFileInfo(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).fileName();
    if (places.ownCacheName.isEmpty())
        places.ownCacheName = QStringLiteral("TALVORN");
    return places;
}

QList<StorageSpot::Group> StorageSpot::allGroups() {
    return {Group::apps, Group::media, Group::developer, Group::caches, Group::models, Group::personal};
}

QString StorageSpot::groupName(Group group) {
    // The group's number is the index into this list, so the names must stay in the order of the
    // enum's values. A number outside the list gives an empty string rather than a crash.
    static const QStringList names{QStringLiteral("apps"),   QStringLiteral("media"),  QStringLiteral("developer"),
                                   QStringLiteral("caches"), QStringLiteral("models"), QStringLiteral("personal")};
    return names.value(int(group));
}

std::optional<StorageSpot::Group> StorageSpot::groupNamed(const QString& name) {
    // The candidates come from `allGroups()`, so a new group has to be added there as well as to
    // the names to be found again.
    return choiceStoredAs(allGroups(), groupName, name);
}

QList<StorageSpot> StorageSpot::catalog(const Places& places) {
    const QDir home(places.home);
    const auto at = [&](const QString& relative) { return QDir::cleanPath(home.filePath(relative)); };
    const auto env = [&](const char* name) { return places.environment.value(QString::fromLatin1(name)); };
    // Only an absolute value is accepted; a relative or empty one falls back to the default under
    // the home. With XDG_CACHE_HOME set to /data/cache, the ccache path below becomes
    // /data/cache/ccache.
    const QString cacheHome = env("XDG_CACHE_HOME").startsWith(QLatin1Char('/')) ? env("XDG_CACHE_HOME") : at(QStringLiteral(".cache"));
    const QString dataHome = env("XDG_DATA_HOME").startsWith(QLatin1Char('/')) ? env("XDG_DATA_HOME") : at(QStringLiteral(".local/share"));
    const auto userFolder = [&](const char* name, const QString& fallback) {
        const QString path = places.userFolders.value(QString::fromLatin1(name));
        return QDir::cleanPath(path.isEmpty() ? at(fallback) : path);
    };

    QStringList huggingFace;
    // Just one place is chosen, the most specific setting first. HF_HUB_CACHE is taken as it is,
    // while HF_HOME is the parent and gets "hub" added: /data/hf becomes /data/hf/hub.
    if (env("HF_HUB_CACHE").startsWith(QLatin1Char('/')))
        huggingFace.append(env("HF_HUB_CACHE"));
    else if (env("HF_HOME").startsWith(QLatin1Char('/')))
        huggingFace.append(QDir(env("HF_HOME")).filePath(QStringLiteral("hub")));
    else
        huggingFace.append(QDir(cacheHome).filePath(QStringLiteral("huggingface/hub")));
    QStringList models{at(QStringLiteral(".ollama/models"))};
    // The set folder is added to the default one rather than replacing it, so models left in the
    // old place are still listed.
    if (env("OLLAMA_MODELS").startsWith(QLatin1Char('/')))
        models.append(env("OLLAMA_MODELS"));
    models << at(QStringLiteral(".lmstudio/models")) << huggingFace;

    using G = Group;
    // The values are positional, so their order must match the members of `StorageSpot`. Ids must
    // be unique: the scanner stores its measures under them, and the pruning below uses them to
    // tell a spot from the others.
    QList<StorageSpot> spots{
        {QStringLiteral("apps"), QStringLiteral("Apps"), QStringLiteral("Flatpak, Snap, AppImage and /opt programs"), G::apps,
         {QDir(dataHome).filePath(QStringLiteral("flatpak/app")), QStringLiteral("/var/lib/flatpak/app"),
          QStringLiteral("/var/lib/snapd/snaps"), at(QStringLiteral("Applications")), QStringLiteral("/opt")},
         false, {}},
        {QStringLiteral("pictures"), QStringLiteral("Pictures"), QString(), G::media, {userFolder("PICTURES", QStringLiteral("Pictures"))}, false, {}},
        {QStringLiteral("music"), QStringLiteral("Music"), QStringLiteral("Songs and podcasts kept on this computer"), G::media,
         {userFolder("MUSIC", QStringLiteral("Music"))}, false, {}},
        {QStringLiteral("movies"), QStringLiteral("Videos"), QStringLiteral("Videos, projects and recordings"), G::media,
         {userFolder("VIDEOS", QStringLiteral("Videos"))}, false, {}},
        {QStringLiteral("derivedData"), QStringLiteral("Build caches"), QStringLiteral("Rebuilt the next time you build"), G::developer,
         {QDir(cacheHome).filePath(QStringLiteral("ccache")), at(QStringLiteral(".ccache")), QDir(cacheHome).filePath(QStringLiteral("sccache")),
          QDir(cacheHome).filePath(QStringLiteral("go-build")), QDir(cacheHome).filePath(QStringLiteral("bazel"))},
         true, {}},
        {QStringLiteral("deviceSupport"), QStringLiteral("IDE caches"), QStringLiteral("Rebuilt the next time the editor starts"), G::developer,
         {QDir(cacheHome).filePath(QStringLiteral("JetBrains")), at(QStringLiteral(".config/Code/Cache")),
          at(QStringLiteral(".config/Code/CachedData")), at(QStringLiteral(".config/Code/CachedExtensionVSIXs"))},
         true, {}},
        {QStringLiteral("simulators"), QStringLiteral("Emulators and virtual machines"), QStringLiteral("Remove unused ones in their own manager"),
         G::developer,
         {at(QStringLiteral(".android/avd")), QDir(dataHome).filePath(QStringLiteral("gnome-boxes/images")),
          QDir(dataHome).filePath(QStringLiteral("libvirt/images")), at(QStringLiteral("VirtualBox VMs"))},
         false, {}},
        {QStringLiteral("packages"), QStringLiteral("Package downloads"), QStringLiteral("npm, pip, Gradle, Cargo, Yarn and uv downloads"),
         G::developer,
         {at(QStringLiteral(".npm/_cacache")), QDir(cacheHome).filePath(QStringLiteral("pip")), at(QStringLiteral(".gradle/caches")),
          at(QStringLiteral(".cargo/registry")), QDir(cacheHome).filePath(QStringLiteral("yarn")),
          QDir(cacheHome).filePath(QStringLiteral("uv")), QDir(cacheHome).filePath(QStringLiteral("composer"))},
         true, {}},
        {QStringLiteral("caches"), QStringLiteral("App caches"), QStringLiteral("Apps make these again when they need them"), G::caches,
         {cacheHome}, true,
         {places.ownCacheName.toLower(), QStringLiteral("huggingface"), QStringLiteral("lm-studio"), QStringLiteral("torch"),
          QStringLiteral("whisper"), QStringLiteral("pypoetry"), QStringLiteral("sessions")}},
        {QStringLiteral("logs"), QStringLiteral("Logs"), QStringLiteral("Old diagnostic messages"), G::caches,
         {QDir(dataHome).filePath(QStringLiteral("xorg")), at(QStringLiteral(".config/Code/logs"))}, true, {}},
        {QStringLiteral("models"), QStringLiteral("AI models"), QStringLiteral("Ollama, LM Studio and Hugging Face"), G::models, models, false, {}},
        {QStringLiteral("desktop"), QStringLiteral("Desktop"), QString(), G::personal, {userFolder("DESKTOP", QStringLiteral("Desktop"))}, false, {}},
        {QStringLiteral("documents"), QStringLiteral("Documents"), QString(), G::personal,
         {userFolder("DOCUMENTS", QStringLiteral("Documents"))}, false, {}},
        {QStringLiteral("downloads"), QStringLiteral("Downloads"), QString(), G::personal,
         {userFolder("DOWNLOAD", QStringLiteral("Downloads"))}, false, {}},
    };
    // A user folder reset to the home folder (or one that holds another spot) would measure the whole
    // home, caches and models included, and count it twice.
    const QString homePath = QDir::cleanPath(places.home);
    // Only media and personal spots are pruned, since their folders are chosen by the user. A spot
    // that loses its last path stays in the list and measures nothing.
    for (StorageSpot& spot : spots) {
        if (spot.group != G::media && spot.group != G::personal)
            continue;
        spot.paths.removeIf([&](const QString& path) {
            // The second test also catches parents of the home, such as /home or the root.
            if (path == homePath || inside(homePath, path))
                return true;
            // The outer folder is the one that goes. If Videos is /home/u/Media and Music is
            // /home/u/Media/Music, Videos loses its path and Music keeps its own. Skipping the
            // spot's own id also keeps this loop from reading the list that `removeIf` is
            // changing. Spots are handled in order, so paths already removed from earlier ones no
            // longer count against later ones.
            for (const StorageSpot& other : spots)
                if (other.id != spot.id)
                    for (const QString& otherPath : other.paths)
                        if (otherPath != path && inside(otherPath, path))
                            return true;
            return false;
        });
    }
    return spots;
}

} // namespace talvorn
