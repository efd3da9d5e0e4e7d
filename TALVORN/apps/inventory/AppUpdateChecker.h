#pragma once

#include "TALVORN/apps/inventory/AppUpdateFetcher.h"
#include "TALVORN/apps/inventory/AppUpdateResult.h"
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
    };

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
