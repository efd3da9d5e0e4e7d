#include "TALVORN/apps/inventory/AppUpdateChecker.h"

#include "TALVORN/apps/inventory/AppUpdatePlan.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMutex>
#include <QThreadPool>
#include <QtConcurrent>

namespace talvorn {

namespace {

using Plan = AppUpdatePlan::Route;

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
    if (!m_deps.digest)
        m_deps.digest = &AppUpdateChecker::sha1OfFile;
}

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
        const QByteArray key = text.left(colon);
        const QString value = QString::fromUtf8(text.mid(colon + 1)).trimmed();
        if (key == "SHA-1")
            header.sha1 = value.toLower();
        else if (key == "Filename")
            header.fileName = value;
    }
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{40}$"));
    if (!hex.match(header.sha1).hasMatch())
        return std::nullopt;
    return header;
}

QString AppUpdateChecker::sha1OfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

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
    const QString local = m_deps.digest(app.id());
    if (local.isEmpty()) {
        result.status = AppUpdateStatus::unknown(QStringLiteral("The app's file couldn't be read to compare it."));
        return result;
    }
    if (local == header->sha1)
        result.status = AppUpdateStatus::upToDate();
    else
        result.status = AppUpdateStatus::available(header->fileName.isEmpty() ? QStringLiteral("A newer build")
                                                                               : header->fileName);
    return result;
}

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
        const std::expected<QHash<QString, QString>, QString> updates =
            cancelled.load() ? std::unexpected(QStringLiteral("The check was cancelled."))
            : source         ? source(names, cancelled)
                             : std::unexpected(QStringLiteral("This session can't ask for updates."));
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
    lists.waitForDone();
    feedPool.waitForDone();
    return results;
}

} // namespace talvorn
