#pragma once

#include "TALVORN/apps/inventory/AppUpdateFetcher.h"
#include "TALVORN/apps/inventory/AppUpdateResult.h"
#include "TALVORN/apps/inventory/AppcastParser.h"
#include "TALVORN/apps/inventory/CaskCatalog.h"
#include "TALVORN/apps/inventory/InstalledApplication.h"

#include <QHash>
#include <expected>
#include <functional>
#include <memory>

namespace talvorn {

// Answers, for every application of a scan, whether its own source lists a newer version, and says why
// when it cannot tell. System packages are looked up in the system's package cache in one question,
// Flatpak applications in their remotes in one more, and AppImages at their zsync control files, five
// at a time. Blocking; the controller runs it on a worker thread. Never fails: every problem becomes one
// application's status.
class AppUpdateChecker {
public:
    // Which of `names` have an update, with the new version (empty when the source gives none); an
    // error sentence when the source could not be asked.
    using ListUpdates = std::function<std::expected<QHash<QString, QString>, QString>(
        const QStringList& names, const std::atomic<bool>& cancelled)>;
    // The SHA-1 of a local file in hex, empty when it cannot be read.
    using FileDigest = std::function<QString(const QString& path)>;

    struct Dependencies {
        std::shared_ptr<AppUpdateFetching> fetcher;
        ListUpdates packageUpdates;
        ListUpdates flatpakUpdates;
        FileDigest digest = {};
        // The peers of the appcast, store and catalogue routes. No Linux application takes these routes
        // today (none declares an appcast feed or a store receipt); they answer for those that will.
        QString storeHost = QStringLiteral("itunes.apple.com");
        QString catalogHost = QStringLiteral("formulae.brew.sh");
        // Two lower-case letters.
        QString country = QStringLiteral("us");
        // The running system's version as "major.minor.patch", compared with releases' minimums.
        QString systemVersion = {};
    };

    static constexpr qint64 storeLimit = 512 * 1024;

    static constexpr int feedsAtOnce = 5;

    explicit AppUpdateChecker(Dependencies dependencies);
    virtual ~AppUpdateChecker() = default;

    // One result per application a check covers, and for those it leaves out for their own sake; none
    // for those beyond the first 400 or never started because `cancelled` was set. `progress` is called
    // (on the checking threads) with the number finished so far, after each part of the check.
    QList<AppUpdateResult> checkAll(const QList<InstalledApplication>& apps, const std::function<void(int)>& progress,
                                    const std::atomic<bool>& cancelled);

    // An AppImage's zsync control file compared with the file itself.
    AppUpdateResult checkFeed(const InstalledApplication& app, const std::atomic<bool>& cancelled);
    // An appcast feed's newest release for everyone that this system can run, against the installed build.
    AppUpdateResult checkAppcast(const InstalledApplication& app, const QUrl& feed, const std::atomic<bool>& cancelled);
    // The store's lookup of the application's identifier, against the installed version.
    AppUpdateResult checkStore(const InstalledApplication& app, const std::atomic<bool>& cancelled);
    // The cask catalogue, downloaded once for all of `apps`; one result each, in the same order.
    QList<AppUpdateResult> checkCatalog(const QList<InstalledApplication>& apps, const std::atomic<bool>& cancelled);
    AppUpdateResult resultFromCatalog(const InstalledApplication& app, const CaskCatalog::Index& index) const;
    // The same answer for every application waiting for the catalogue.
    QList<AppUpdateResult> catalogResults(const QList<InstalledApplication>& apps, const AppUpdateStatus& status) const;
    // The newest of the releases; none for no releases or versions that can't be ordered.
    static std::optional<AppcastItem> newestItem(const QList<AppcastItem>& items);
    // The store's request: "/lookup" with the identifier, "macSoftware" and the region.
    QUrl storeRequest(const InstalledApplication& app) const;

    // Why an application has nothing to ask.
    static AppUpdateResult noRoute(const InstalledApplication& app);
    // The header of a zsync control file: its "SHA-1" and "Filename" values; none when it has no SHA-1.
    struct ZsyncHeader {
        QString sha1;
        QString fileName;
    };
    static std::optional<ZsyncHeader> parseZsync(const QByteArray& control);
    static QString sha1OfFile(const QString& path);

private:
    Dependencies m_deps;
};

} // namespace talvorn
