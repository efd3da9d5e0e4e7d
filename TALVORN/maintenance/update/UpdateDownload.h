#pragma once

#include "TALVORN/maintenance/update/Release.h"
#include "TALVORN/maintenance/update/UpdateFailure.h"
#include "TALVORN/maintenance/update/UpdateInstaller.h"

#include <QByteArray>
#include <QFile>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>

namespace talvorn::platform {
class HttpExchange;
class HttpSession;
struct HttpRequest;
}

namespace talvorn {

// One offered release from download to staged copy: the archive streams to "TALVORN-<build>.zip.part"
// in the update folder (never into memory), is synced and renamed into place, then verified and
// unpacked off the main thread. Its own network session keeps no cache, cookies or credentials and
// follows redirects only on the release service's own origin. Ends exactly once, through `done`,
// unless cancelled. Main thread only.
class UpdateDownload final : public QObject {
    Q_OBJECT

public:
    using Outcome = std::expected<UpdateInstaller::Staged, UpdateFailure>;

    struct Settings {
        QUrl base;
        QString folder;
        UpdateInstaller installer;
        // Certificates (PEM) trusted besides the system's: a test server's own authority.
        QList<QByteArray> extraAuthorities;
        std::chrono::milliseconds transferTimeout{60000};
    };

    UpdateDownload(Release release, Settings settings, std::function<void(double)> progress,
                   std::function<void()> verifying, std::function<void(const Outcome&)> done);
    ~UpdateDownload() override;

    // Nothing goes over the network when the address or the size is refused.
    void start();
    // No outcome is told after this; the partial file goes.
    void cancel();

    // A request to the update service, the check's and the download's alike: a redirect is followed
    // only within the service's own origin, and a stalled transfer ends after `transferTimeout`.
    static platform::HttpRequest serviceRequest(const QUrl& url, std::chrono::milliseconds transferTimeout,
                                                const QList<QByteArray>& extraAuthorities);

    static QString archiveName(qint64 build) { return QStringLiteral("TALVORN-%1.zip").arg(build); }
    static QString stagingName(qint64 build) { return QStringLiteral("Staged-%1").arg(build); }
    // Removes every other build's archive, partial download and unpacked copy from `folder`; files
    // that are not ours stay.
    static void removeOthers(const QString& folder, qint64 build);

private:
    void fail(UpdateFailure::Kind kind);
    void received();
    void arrived();

    Release m_release;
    Settings m_settings;
    std::function<void(double)> m_progress;
    std::function<void()> m_verifying;
    std::function<void(const Outcome&)> m_done;
    std::unique_ptr<platform::HttpSession> m_network;
    std::unique_ptr<platform::HttpExchange> m_reply;
    QFile m_part;
    qint64 m_received = 0;
    bool m_finished = false;
    QPointer<QFutureWatcher<Outcome>> m_checking;
};

} // namespace talvorn
