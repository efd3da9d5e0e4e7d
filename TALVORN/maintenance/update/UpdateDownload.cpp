#include "TALVORN/maintenance/update/UpdateDownload.h"

#include "TALVORN/maintenance/update/UpdateController.h"
#include "platform/network/Http.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <unistd.h>

namespace talvorn {

UpdateDownload::UpdateDownload(Release release, Settings settings, std::function<void(double)> progress,
                               std::function<void()> verifying, std::function<void(const Outcome&)> done)
    : m_release(std::move(release))
    , m_settings(std::move(settings))
    , m_progress(std::move(progress))
    , m_verifying(std::move(verifying))
    , m_done(std::move(done)) {}

UpdateDownload::~UpdateDownload() {
    cancel();
}

void UpdateDownload::fail(UpdateFailure::Kind kind) {
    if (m_finished)
        return;
    m_finished = true;
    // Destroyed, a running exchange ends without `finished`: nothing of it comes back here.
    m_reply.reset();
    if (m_part.isOpen())
        m_part.close();
    if (!m_part.fileName().isEmpty())
        m_part.remove();
    // Told from the event loop, so a caller that starts a download never hears its end inside start().
    QMetaObject::invokeMethod(
        this, [this, kind] { m_done(std::unexpected(UpdateFailure{kind})); }, Qt::QueuedConnection);
}

void UpdateDownload::start() {
    const QUrl url(m_release.url, QUrl::StrictMode);
    if (!url.isValid() || !UpdateController::isAcceptableBase(m_settings.base) ||
        !UpdateController::isAcceptableDownload(m_settings.base, m_release.url) || m_release.bytes < 1 ||
        m_release.bytes > UpdateController::largestDownload) {
        fail(UpdateFailure::Kind::badDownload);
        return;
    }
    if (!QDir().mkpath(m_settings.folder)) {
        fail(UpdateFailure::Kind::other);
        return;
    }
    const QString archive = QDir(m_settings.folder).filePath(archiveName(m_release.buildNumber()));
    QFile::remove(archive);
    // Another build's archive or unpacked copy is superseded by this one: the folder holds one update.
    // An unpacked copy is many files, so they go off the main thread; this build's names are never touched.
    (void)QtConcurrent::run([folder = m_settings.folder, build = m_release.buildNumber()] { removeOthers(folder, build); });
    m_part.setFileName(archive + QStringLiteral(".part"));
    m_part.remove();
    if (!m_part.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        fail(UpdateFailure::Kind::other);
        return;
    }

    // A session of its own: nothing of it outlives the download, and it keeps no cache, cookie or
    // credentials.
    auto network = platform::HttpSession::make();
    if (!network) {
        qWarning("%s", qUtf8Printable(network.error().message));
        fail(UpdateFailure::Kind::other);
        return;
    }
    m_network = std::move(*network);
    platform::HttpExchange::Events events;
    events.readable = [this] { received(); };
    events.finished = [this] { arrived(); };
    m_reply = m_network->send(serviceRequest(url, m_settings.transferTimeout, m_settings.extraAuthorities), std::move(events));
}

platform::HttpRequest UpdateDownload::serviceRequest(const QUrl& url, std::chrono::milliseconds transferTimeout,
                                                     const QList<QByteArray>& extraAuthorities) {
    platform::HttpRequest request;
    request.url = url;
    request.redirects = platform::HttpRequest::Redirects::sameOrigin;
    request.transferTimeout = transferTimeout;
    request.extraAuthorities = extraAuthorities;
    return request;
}

void UpdateDownload::received() {
    if (m_finished || !m_reply)
        return;
    const QByteArray chunk = m_reply->readAll();
    m_received += chunk.size();
    if (m_received > m_release.bytes) {
        fail(UpdateFailure::Kind::badDownload);
        return;
    }
    if (m_part.write(chunk) != chunk.size()) {
        fail(UpdateFailure::Kind::other);
        return;
    }
    if (m_progress)
        m_progress(double(m_received) / double(std::max<qint64>(m_release.bytes, 1)));
}

void UpdateDownload::arrived() {
    if (m_finished || !m_reply)
        return;
    received();
    if (m_finished)
        return;
    const std::optional<int> status = m_reply->status();
    if (status && *status != 200) {
        fail(UpdateFailure::Kind::badDownload);
        return;
    }
    if (m_reply->error() != platform::HttpError::none || !status) {
        fail(UpdateFailure::Kind::other);
        return;
    }
    const QString archive = QDir(m_settings.folder).filePath(archiveName(m_release.buildNumber()));
    const bool synced = m_part.flush() && ::fsync(m_part.handle()) == 0;
    m_part.close();
    QFile::remove(archive);
    if (!synced || !m_part.rename(archive)) {
        fail(UpdateFailure::Kind::badDownload);
        return;
    }
    // Inside its own `finished`, which the exchange allows; nothing below reads it.
    m_reply.reset();
    if (m_verifying)
        m_verifying();
    auto* watcher = new QFutureWatcher<Outcome>(this);
    m_checking = watcher;
    connect(watcher, &QFutureWatcher<Outcome>::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (m_finished)
            return;
        m_finished = true;
        m_done(watcher->result());
    });
    const QString staging = QDir(m_settings.folder).filePath(stagingName(m_release.buildNumber()));
    watcher->setFuture(QtConcurrent::run([installer = m_settings.installer, archive, release = m_release, staging]() -> Outcome {
        Outcome outcome = [&]() -> Outcome {
            if (auto verified = installer.verify(archive, release); !verified)
                return std::unexpected(verified.error());
            return installer.stage(archive, release, staging);
        }();
        // A refused archive (up to a gibibyte) is never kept for a later look.
        if (!outcome) {
            QFile::remove(archive);
            QDir(staging).removeRecursively();
        }
        return outcome;
    }));
}

void UpdateDownload::removeOthers(const QString& folder, qint64 build) {
    static const QRegularExpression ours(QStringLiteral("^(TALVORN-\\d+\\.zip(\\.part)?|Staged-\\d+)$"));
    const QSet<QString> kept{archiveName(build), archiveName(build) + QStringLiteral(".part"), stagingName(build)};
    QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString name = entry.fileName();
        if (kept.contains(name) || !ours.match(name).hasMatch())
            continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

void UpdateDownload::cancel() {
    if (m_finished)
        return;
    m_finished = true;
    m_reply.reset();
    if (m_part.isOpen())
        m_part.close();
    if (!m_part.fileName().isEmpty())
        m_part.remove();
    // Checking that is under way ends on its own; its outcome is dropped.
    if (m_checking)
        m_checking->disconnect(this);
}

} // namespace talvorn
