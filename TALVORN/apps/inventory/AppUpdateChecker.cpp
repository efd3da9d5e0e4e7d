/*
 * Finds out whether installed applications have updates and puts each answer, including each
 * failure, into a result with a status and a source. checkAll sorts applications by the route the
 * plan gives them, asks the package and Flatpak lists once per group and fetches zsync feeds one
 * by one, all on thread pools that it waits for. The appcast, store and catalog checks are
 * separate functions that compare version numbers instead of file digests. All of them share the
 * injected dependencies and a cancellation flag that is read before a request and passed on to the
 * fetcher. When something can't be read or compared, the status is unknown with a reason, not a
 * guess.
 */
#include "TALVORN/apps/inventory/AppUpdateChecker.h"

#include "TALVORN/apps/inventory/AppUpdatePlan.h"
#include "TALVORN/apps/inventory/AppVersions.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QMutex>
#include <QThreadPool>
#include <QtConcurrent>

namespace talvorn {

namespace {

using Plan = AppUpdatePlan::Route;

// Turns a fetch error into the sentence shown to the user. The switch has no default, so a
// compiler that warns about unhandled enumerators points here when a kind is added; network leaves
// the switch and uses the final return.
QString downloadFailure(const AppUpdateFetchError& error) {
    switch (error.kind) {
    case AppUpdateFetchError::Kind::insecure:
        return QStringLiteral("The update feed left HTTPS, so TALVORN stopped.");
    case AppUpdateFetchError::Kind::unavailable:
        return QStringLiteral("The update feed didn't answer with a usable file.");
    case AppUpdateFetchError::Kind::tooLarge:
        return QStringLiteral("The update feed's answer was larger than TALVORN accepts.");
    case AppUpdateFetchError::Kind::network:
        break;
    }
    return QStringLiteral("The update feed couldn't be reached.");
}

} // namespace

AppUpdateChecker::AppUpdateChecker(Dependencies dependencies) : m_deps(std::move(dependencies)) {
    // Without an injected digest the file itself is hashed, so checkFeed can call m_deps.digest
    // without testing it. The fetcher gets no such fallback here; the caller has to supply it.
    if (!m_deps.digest)
        m_deps.digest = &AppUpdateChecker::sha1OfFile;
}

// Says why an application can't be asked about, without contacting anyone. The order of the tests
// decides the wording: an application with an http feed gets the HTTPS sentence even if it is also
// a Snap or has hasUpdateFeed set.
AppUpdateResult AppUpdateChecker::noRoute(const InstalledApplication& app) {
    AppUpdateResult result{app.id(), {}, {}, std::nullopt};
    if (app.updateFeed && app.updateFeed->scheme() != QLatin1String("https"))
        result.status = AppUpdateStatus::noSource(
            QStringLiteral("The app's update feed doesn't use HTTPS, so TALVORN didn't contact it."));
    else if (app.sourceHint == QLatin1String("Snap"))
        result.status = AppUpdateStatus::noSource(QStringLiteral("Snap updates its apps itself."));
    else if (app.hasUpdateFeed)
        result.status = AppUpdateStatus::noSource(QStringLiteral("The app's update information names no zsync file TALVORN can read."));
    else
        result.status = AppUpdateStatus::noSource(QStringLiteral("The app declares no update source."));
    return result;
}

// Reads the two header fields that checkFeed needs. Only the first 64 KiB are split into lines,
// which bounds the work when no empty line turns up.
std::optional<AppUpdateChecker::ZsyncHeader> AppUpdateChecker::parseZsync(const QByteArray& control) {
    ZsyncHeader header;
    // The header ends at the first empty line; the block checksums after it are binary.
    for (const QByteArray& line : control.left(64 * 1024).split('\n')) {
        const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
        if (text.isEmpty())
            break;
        const qsizetype colon = text.indexOf(':');
        if (colon < 0)
            continue;
        // The split is at the first colon, so "Filename: a:b.AppImage" keeps the value
        // "a:b.AppImage". Keys must match in exact case, and a repeated field replaces the earlier
        // one.
        const QByteArray key = text.left(colon);
        const QString value = QString::fromUtf8(text.mid(colon + 1)).trimmed();
        if (key == "SHA-1")
            header.sha1 = value.toLower();
        else if (key == "Filename")
            header.fileName = value;
    }
    // Without a SHA-1 field the string is still empty and fails this test, so a returned header
    // has 40 lower-case hex digits. Lower case matters because checkFeed compares it as text with
    // toHex output. A missing file name is allowed.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{40}$"));
    if (!hex.match(header.sha1).hasMatch())
        return std::nullopt;
    return header;
}

// An empty string means the file couldn't be opened or read. It can't be mistaken for a digest,
// since even an empty file hashes to 40 digits.
QString AppUpdateChecker::sha1OfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

// The caller must make sure updateFeed is set, because it is dereferenced at once. The result
// starts with the feed's host as source, so failures also name the server that was to be asked.
AppUpdateResult AppUpdateChecker::checkFeed(const InstalledApplication& app, const std::atomic<bool>& cancelled) {
    const QUrl feed = *app.updateFeed;
    AppUpdateResult result{app.id(), {AppUpdateSource::Kind::updateFeed, feed.host().toLower()}, {}, std::nullopt};
    if (cancelled.load()) {
        result.status = AppUpdateStatus::unknown(QStringLiteral("The check was cancelled."));
        return result;
    }
    const auto bytes = m_deps.fetcher->fetch(feed, AppUpdateFetcher::feedLimit, cancelled);
    if (!bytes) {
        result.status = AppUpdateStatus::unknown(downloadFailure(bytes.error()));
        return result;
    }
    const std::optional<ZsyncHeader> header = parseZsync(*bytes);
    if (!header) {
        result.status = AppUpdateStatus::unknown(QStringLiteral("The update feed couldn't be read."));
        return result;
    }
    // The application's id serves as the path of its file here. Hashing reads the whole file, so
    // it waits until the feed has given a usable header.
    const QString local = m_deps.digest(app.id());
    if (local.isEmpty()) {
        result.status = AppUpdateStatus::unknown(QStringLiteral("The app's file couldn't be read to compare it."));
        return result;
    }
    // Digests have no order, so any difference counts as an available update, named after the
    // header's file or "A newer build" when that is empty.
    if (local == header->sha1)
        result.status = AppUpdateStatus::upToDate();
    else
        result.status = AppUpdateStatus::available(header->fileName.isEmpty() ? QStringLiteral("A newer build")
                                                                               : header->fileName);
    return result;
}

// Blocks until the work is finished. The results don't follow the order of the input: applications
// without a route come first, the others as their tasks finish, so callers should match them by
// appID. A feed task cancelled before it starts adds no result, and the list can then be shorter
// than the input.
QList<AppUpdateResult> AppUpdateChecker::checkAll(const QList<InstalledApplication>& apps,
                                                  const std::function<void(int)>& progress,
                                                  const std::atomic<bool>& cancelled) {
    QList<AppUpdateResult> results;
    const QList<InstalledApplication> checkable = AppUpdatePlan::checkableApplications(apps);
    QSet<QString> covered;
    for (const InstalledApplication& app : checkable)
        covered.insert(app.id());
    // Those the plan leaves out for their own sake say why, in list order, asking nobody; those beyond
    // the first 400 are not checked at all, so the check contacts exactly the servers the user was shown.
    for (const InstalledApplication& app : apps)
        if (AppUpdatePlan::route(app) == Plan::none)
            results << noRoute(app);

    QList<InstalledApplication> packages, flatpaks, feeds;
    for (const InstalledApplication& app : checkable) {
        switch (AppUpdatePlan::route(app)) {
        case Plan::packageCache:
            packages << app;
            break;
        case Plan::flatpak:
            flatpaks << app;
            break;
        case Plan::updateFeed:
            feeds << app;
            break;
        case Plan::none:
            break;
        }
    }

    // The mutex guards both the results and the count while tasks deliver from several threads.
    // Applications without a route were added earlier and aren't counted: with 3 of those and 5
    // routed ones, an uncancelled run ends at progress(5). The callback runs on a worker thread
    // with the lock held, so calls never overlap, but a slow callback holds up the other
    // deliveries.
    QMutex mutex;
    int completed = 0;
    auto deliver = [&](const QList<AppUpdateResult>& part) {
        QMutexLocker lock(&mutex);
        results += part;
        completed += static_cast<int>(part.size());
        if (progress)
            progress(completed);
    };
    // One question for many applications: every one of them is answered from the same list.
    auto listCheck = [&](const QList<InstalledApplication>& group, const ListUpdates& source,
                         AppUpdateSource::Kind kind) {
        QStringList names;
        for (const InstalledApplication& app : group)
            names << app.package;
        QList<AppUpdateResult> part;
        // Cancellation is tested first so that the source isn't asked in vain, then whether this
        // session has a source at all. An error from here becomes the status of every application
        // in the group.
        const std::expected<QHash<QString, QString>, QString> updates =
            cancelled.load() ? std::unexpected(QStringLiteral("The check was cancelled."))
            : source         ? source(names, cancelled)
                             : std::unexpected(QStringLiteral("This session can't ask for updates."));
        // With an answer of {"foo": "2.1", "bar": ""}, package foo gets 2.1 as available, bar gets
        // "A newer build", and a package that isn't listed is up to date. Absence is taken as an
        // answer only when the list itself succeeded.
        for (const InstalledApplication& app : group) {
            AppUpdateResult result{app.id(), {kind, {}}, {}, std::nullopt};
            if (!updates)
                result.status = AppUpdateStatus::unknown(updates.error());
            else if (const auto found = updates->constFind(app.package); found != updates->constEnd())
                result.status = AppUpdateStatus::available(found->isEmpty() ? QStringLiteral("A newer build") : *found);
            else
                result.status = AppUpdateStatus::upToDate();
            part << result;
        }
        deliver(part);
    };

    // Two threads let the package list and the Flatpak list run side by side. Feeds have a pool of
    // their own, so a slow list takes no slot from them.
    QThreadPool lists;
    lists.setMaxThreadCount(2);
    QThreadPool feedPool;
    feedPool.setMaxThreadCount(feedsAtOnce);
    if (!packages.isEmpty())
        lists.start([&] { listCheck(packages, m_deps.packageUpdates, AppUpdateSource::Kind::packageCache); });
    if (!flatpaks.isEmpty())
        lists.start([&] { listCheck(flatpaks, m_deps.flatpakUpdates, AppUpdateSource::Kind::flatpak); });
    for (const InstalledApplication& app : feeds)
        feedPool.start([&, app] {
            // A check that had not started when the user cancelled never starts.
            if (cancelled.load())
                return;
            deliver({checkFeed(app, cancelled)});
        });
    // The tasks hold references to this function's locals, among them the groups, the mutex and
    // the results, so both pools must be done before it returns. After that the results can be
    // read without the lock.
    lists.waitForDone();
    feedPool.waitForDone();
    return results;
}

} // namespace talvorn

namespace talvorn {

// Picks the highest version in one pass, comparing each item with the best so far. Versions 3, 5,
// 5 give the second item, because a tie keeps the earlier one. A single comparison without an
// order gives none for the whole list, since the maximum would then be uncertain.
std::optional<AppcastItem> AppUpdateChecker::newestItem(const QList<AppcastItem>& items) {
    if (items.isEmpty())
        return std::nullopt;
    AppcastItem best = items.first();
    for (qsizetype i = 1; i < items.size(); ++i) {
        const std::optional<int> order = AppVersions::compare(items[i].version.value_or(QString()), best.version.value_or(QString()));
        if (!order)
            return std::nullopt;
        if (*order > 0)
            best = items[i];
    }
    return best;
}

// Looks for the newest release this system can run and offers it if it is newer than the installed
// build; only otherwise does the newest release overall decide the status.
AppUpdateResult AppUpdateChecker::checkAppcast(const InstalledApplication& app, const QUrl& feed,
                                               const std::atomic<bool>& cancelled) {
    AppUpdateResult result{app.id(), {AppUpdateSource::Kind::updateFeed, feed.host()}, {}, std::nullopt};
    if (cancelled.load()) {
        result.status = AppUpdateStatus::unknown(QStringLiteral("The check was cancelled."));
        return result;
    }
    const QString unreadable = QStringLiteral("The update feed couldn't be read.");
    const auto bytes = m_deps.fetcher->fetch(feed, AppUpdateFetcher::feedLimit, cancelled);
    if (!bytes) {
        result.status = AppUpdateStatus::unknown(unreadable);
        return result;
    }
    const std::optional<AppcastParser::Feed> parsed = AppcastParser::parse(*bytes);
    if (!parsed) {
        result.status = AppUpdateStatus::unknown(unreadable);
        return result;
    }
    const QString& system = m_deps.systemVersion;
    QList<AppcastItem> eligible, runnable;
    // Items on a channel or without a version are dropped, as are those whose maximum system lies
    // below this one. Eligible items can still need a newer system; runnable is the subset that
    // doesn't. A system comparison without an order equals neither 1 nor -1, so it excludes
    // nothing.
    for (const AppcastItem& item : parsed->items) {
        if (item.channel || !item.version || item.version->isEmpty())
            continue;
        if (item.maximumSystemVersion && AppVersions::compare(system, *item.maximumSystemVersion) == 1)
            continue;
        eligible << item;
        if (!item.minimumSystemVersion || AppVersions::compare(system, *item.minimumSystemVersion) != -1)
            runnable << item;
    }
    // Set before the early returns, so that an unknown status still carries the feed's own page; a
    // release's link replaces it later where there is one.
    result.page = parsed->channelLink;
    if (eligible.isEmpty()) {
        result.status = AppUpdateStatus::unknown(QStringLiteral("The update feed lists no release for everyone."));
        return result;
    }
    const std::optional<AppcastItem> newest = newestItem(eligible);
    if (!newest) {
        result.status = AppUpdateStatus::unknown(QStringLiteral("The feed's version numbers can't be compared reliably."));
        return result;
    }
    // Suppose build 10 is installed and the feed lists 11, which runs here, and 12, which needs a
    // newer system. 11 is offered, although 12 is the newest. Without 11 the code goes on below
    // and reports 12 as needing a newer system.
    const std::optional<AppcastItem> newestRunnable = runnable.isEmpty() ? std::nullopt : newestItem(runnable);
    if (newestRunnable && AppVersions::compare(app.build, *newestRunnable->version) == -1) {
        result.status = AppUpdateStatus::available(newestRunnable->displayVersion.value_or(*newestRunnable->version));
        result.page = newestRunnable->link ? newestRunnable->link : parsed->channelLink;
        return result;
    }
    result.page = newest->link ? newest->link : parsed->channelLink;
    const std::optional<int> order = AppVersions::compare(app.build, *newest->version);
    if (!order)
        result.status = AppUpdateStatus::unknown(
            QStringLiteral("The installed build and the feed's version can't be compared reliably."));
    else if (*order == -1 && newest->minimumSystemVersion)
        result.status = AppUpdateStatus::needsNewerSystem(newest->displayVersion.value_or(*newest->version),
                                                          *newest->minimumSystemVersion);
    else
        result.status = AppUpdateStatus::upToDate();
    return result;
}

// Only assembles the address, ending for example in
// /lookup?bundleId=org.sample.Tool&entity=macSoftware&country=us. It doesn't test the configured
// host; checkStore does so before fetching.
QUrl AppUpdateChecker::storeRequest(const InstalledApplication& app) const {
    QUrl address;
    address.setScheme(QStringLiteral("https"));
    address.setHost(m_deps.storeHost);
    address.setPath(QStringLiteral("/lookup"));
    QUrlQuery query;
    query.setQueryItems({{QStringLiteral("bundleId"), app.bundleID},
                         {QStringLiteral("entity"), QStringLiteral("macSoftware")},
                         {QStringLiteral("country"), m_deps.country}});
    address.setQuery(query);
    return address;
}

AppUpdateResult AppUpdateChecker::checkStore(const InstalledApplication& app, const std::atomic<bool>& cancelled) {
    AppUpdateResult result{app.id(), {AppUpdateSource::Kind::appStore, m_deps.storeHost}, {}, std::nullopt};
    const QString incomplete = QStringLiteral("The App Store lookup couldn't be completed.");
    const QUrl request = storeRequest(app);
    if (cancelled.load() || !request.isValid() || request.host().isEmpty()) {
        result.status = AppUpdateStatus::unknown(incomplete);
        return result;
    }
    const auto bytes = m_deps.fetcher->fetch(request, storeLimit, cancelled);
    if (!bytes) {
        result.status = AppUpdateStatus::unknown(incomplete);
        return result;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    const QJsonValue results = document.object().value(QStringLiteral("results"));
    // After a parse error the document is null, its object is empty and toArray gives an empty
    // list, so the loop below is harmless. One entry that isn't an object makes the whole answer
    // unusable.
    bool usable = error.error == QJsonParseError::NoError && document.isObject() && results.isArray();
    for (const QJsonValue& value : results.toArray())
        usable = usable && value.isObject();
    if (!usable) {
        result.status = AppUpdateStatus::unknown(incomplete);
        return result;
    }
    std::optional<QJsonObject> found;
    // The id must match exactly, including case, and the first match wins. A match without a
    // version string is treated like no match.
    for (const QJsonValue& value : results.toArray())
        if (const QJsonValue id = value.toObject().value(QStringLiteral("bundleId")); id.isString() && id.toString() == app.bundleID) {
            found = value.toObject();
            break;
        }
    if (!found || !found->value(QStringLiteral("version")).isString()) {
        result.status = AppUpdateStatus::unknown(QStringLiteral("The App Store lists no matching app in your region."));
        return result;
    }
    const QString version = found->value(QStringLiteral("version")).toString();
    if (const QJsonValue page = found->value(QStringLiteral("trackViewUrl")); page.isString())
        result.page = AppcastParser::secureURL(page.toString());
    const std::optional<int> order = AppVersions::compare(app.version, version);
    const QJsonValue minimum = found->value(QStringLiteral("minimumOsVersion"));
    // The missing order has to be handled first, because the next test dereferences it. With 3.0
    // installed, 3.1 in the store and a minimum system above this one, the result is
    // needsNewerSystem. A minimum that is absent or can't be compared doesn't hold the update
    // back.
    if (!order)
        result.status = AppUpdateStatus::unknown(
            QStringLiteral("The installed version and the App Store version can't be compared reliably."));
    else if (*order >= 0)
        result.status = AppUpdateStatus::upToDate();
    else if (minimum.isString() && AppVersions::compare(m_deps.systemVersion, minimum.toString()) == -1)
        result.status = AppUpdateStatus::needsNewerSystem(version, minimum.toString());
    else
        result.status = AppUpdateStatus::available(version);
    return result;
}

// Gives every application the same status, for cases where the shared catalog step was cancelled
// or failed and no single application can be judged.
QList<AppUpdateResult> AppUpdateChecker::catalogResults(const QList<InstalledApplication>& apps,
                                                        const AppUpdateStatus& status) const {
    QList<AppUpdateResult> results;
    for (const InstalledApplication& app : apps)
        results << AppUpdateResult{app.id(), {AppUpdateSource::Kind::catalog, m_deps.catalogHost}, status, std::nullopt};
    return results;
}

AppUpdateResult AppUpdateChecker::resultFromCatalog(const InstalledApplication& app, const CaskCatalog::Index& index) const {
    AppUpdateResult result{app.id(), {AppUpdateSource::Kind::catalog, m_deps.catalogHost}, {}, std::nullopt};
    const CaskCatalog::Match match = CaskCatalog::match(app, index);
    if (std::holds_alternative<std::monostate>(match)) {
        // The catalog had nothing to say about this application, so it is removed as the source.
        // An ambiguous match keeps it, since the catalog did answer.
        result.source = {};
        result.status = AppUpdateStatus::noSource(QStringLiteral(
            "The app declares no update feed, has no App Store receipt, and has no exact match in the Homebrew catalog."));
        return result;
    }
    if (std::holds_alternative<CaskCatalog::Ambiguous>(match)) {
        result.status = AppUpdateStatus::unknown(
            QStringLiteral("Several Homebrew catalog entries match this app, so TALVORN didn't pick one."));
        return result;
    }
    const CaskEntry& entry = std::get<CaskEntry>(match);
    // Assigned before the version is examined, so the homepage is also there when the outcome is
    // unknown.
    result.page = entry.homepage;
    const std::optional<QString> version = entry.comparableVersion();
    if (!version) {
        result.status = AppUpdateStatus::unknown(QStringLiteral("The Homebrew catalog doesn't list a version for this app."));
        return result;
    }
    const std::optional<int> order = AppVersions::compare(app.version, *version);
    // An order alone isn't enough: sameScale must accept the pair too, or the result is unknown
    // even though compare gave an answer. Past this test the order can be dereferenced.
    if (!order || !AppVersions::sameScale(app.version, *version))
        result.status = AppUpdateStatus::unknown(
            QStringLiteral("The installed version and the catalog's version can't be compared reliably."));
    else if (*order >= 0)
        result.status = AppUpdateStatus::upToDate();
    else if (entry.minimumSystem && AppVersions::compare(m_deps.systemVersion, *entry.minimumSystem) == -1)
        result.status = AppUpdateStatus::needsNewerSystem(*version, *entry.minimumSystem);
    else
        result.status = AppUpdateStatus::available(*version);
    return result;
}

// Downloads the catalog once for the whole group and matches each application against the same
// index. Every path returns one result per application, in the order of the input.
QList<AppUpdateResult> AppUpdateChecker::checkCatalog(const QList<InstalledApplication>& apps,
                                                      const std::atomic<bool>& cancelled) {
    if (cancelled.load())
        return catalogResults(apps, AppUpdateStatus::unknown(QStringLiteral("The check was cancelled.")));
    const auto bytes = m_deps.fetcher->fetch(CaskCatalog::url(m_deps.catalogHost), CaskCatalog::downloadLimit, cancelled);
    if (!bytes)
        return catalogResults(apps, AppUpdateStatus::unknown(QStringLiteral("The Homebrew catalog couldn't be downloaded.")));
    // Once started, the index is built whatever the user does: it runs on its own, not under the
    // check's cancellation, and the applications then get their ordinary answers.
    const QByteArray document = *bytes;
    // The lambda holds its own QByteArray, so the bytes stay valid for as long as the task runs.
    // The call to result() below blocks this thread until the index is ready.
    QFuture<std::optional<CaskCatalog::Index>> building = QtConcurrent::run([document] { return CaskCatalog::index(document); });
    const std::optional<CaskCatalog::Index> index = building.result();
    if (!index)
        return catalogResults(apps, AppUpdateStatus::unknown(QStringLiteral("The Homebrew catalog couldn't be read.")));
    QList<AppUpdateResult> results;
    for (const InstalledApplication& app : apps)
        results << resultFromCatalog(app, *index);
    return results;
}

} // namespace talvorn
