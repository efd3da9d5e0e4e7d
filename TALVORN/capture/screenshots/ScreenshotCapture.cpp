#include "TALVORN/capture/screenshots/ScreenshotCapture.h"

#include "TALVORN/capture/ocr/OCRScreenCapture.h"
#include "TALVORN/capture/shooter/CaptureShooter.h"
#include "TALVORN/kit/CaptureExclusion.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "platform/apps/ApplicationIdentity.h"
#include "platform/capture/ScreenCapture.h"
#include "platform/displays/Edid.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <unistd.h>

namespace talvorn {
namespace {

using E = ScreenshotError::Kind;

// The longest a shot waits for the server to take the marked windows off the screen.
constexpr std::chrono::milliseconds offScreenLimit{250};

QByteArray readSmall(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(65536);
}

} // namespace

std::optional<ScreenshotCapture::ProcessFacts> ScreenshotCapture::processFacts(qint64 pid, const QString& procRoot) {
    if (pid < 1)
        return std::nullopt;
    const QDir proc(QDir(procRoot).filePath(QStringLiteral("proc")));
    const QByteArray stat = readSmall(proc.filePath(QStringLiteral("%1/stat").arg(pid)));
    // The name in parentheses may hold spaces and parentheses; the fields follow the last ")".
    const qsizetype close = stat.lastIndexOf(')');
    const qsizetype open = stat.indexOf('(');
    if (close < 0 || open < 0 || open > close)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 2).simplified().split(' ');
    // After the name: state is field 3, the start time field 22.
    if (fields.size() < 20)
        return std::nullopt;
    bool ok = false;
    const qint64 startTicks = fields[19].toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    qint64 bootSeconds = -1;
    for (const QByteArray& line : readSmall(proc.filePath(QStringLiteral("stat"))).split('\n'))
        if (line.startsWith("btime "))
            bootSeconds = line.mid(6).trimmed().toLongLong(&ok);
    if (bootSeconds < 0 || !ok)
        return std::nullopt;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (ticks <= 0)
        return std::nullopt;
    ProcessFacts facts;
    facts.launchDate = double(bootSeconds) + double(startTicks) / double(ticks);
    facts.executable = QString::fromUtf8(stat.mid(open + 1, close - open - 1));
    return facts;
}

QString ScreenshotCapture::displayUUID(const platform::ScreenCapture::Display& display) {
    return display.uuid.isEmpty() ? platform::Edid::identityText({}, display.name) : display.uuid;
}

ScreenshotCapture::ScreenshotCapture(platform::ScreenCapture& screen, const platform::ApplicationIdentity* identity,
                                     ScreenshotEditing& engine, OCRScreenCapture* area, QString procRoot)
    : m_screen(screen), m_identity(identity), m_engine(engine), m_area(area), m_procRoot(std::move(procRoot)) {}

bool ScreenshotCapture::hasCaptureAccess() const { return m_screen.canCapture(); }

ScreenshotCapture::Targets ScreenshotCapture::targetsNow() const {
    if (!m_screen.canCapture())
        return std::unexpected(ScreenshotError::make(E::capturePermission));
    const auto displays = m_screen.displays();
    if (!displays)
        return std::unexpected(ScreenshotError::fromPlatform(displays.error().message));
    const auto windows = m_screen.windows();
    if (!windows)
        return std::unexpected(ScreenshotError::fromPlatform(windows.error().message));
    QList<ScreenshotCaptureTarget> found;
    for (const platform::ScreenCapture::Display& display : displays->mid(0, displayLimit)) {
        const double scale = display.scale > 0 ? display.scale : 1.0;
        found.append(ScreenshotCaptureTarget::display(display.id, displayUUID(display), display.name,
                                                      qint64(std::lround(display.frame.width() / scale)),
                                                      qint64(std::lround(display.frame.height() / scale))));
    }
    qsizetype counted = 0;
    for (const platform::ScreenCapture::Window& window : *windows) {
        if (window.frame.width() <= 0 || window.frame.height() <= 0)
            continue;
        if (++counted > windowLimit)
            break;
        const auto facts = processFacts(window.pid, m_procRoot);
        if (!facts)
            continue; // no process whose start proves it later: not offered
        const auto [bundleID, application] = applicationOf(window.id, window.pid, facts->executable);
        if (bundleID.isEmpty())
            continue;
        found.append(ScreenshotCaptureTarget::window(window.id, qint32(window.pid), bundleID, facts->launchDate,
                                                     application, window.title));
    }
    return found;
}

std::pair<QString, QString> ScreenshotCapture::applicationOf(quint32 window, qint64 pid, const QString& executable) const {
    std::optional<QString> bundle = m_identity ? m_identity->identifyWindow(window) : std::nullopt;
    if (!bundle && m_identity)
        bundle = m_identity->identifyProcess(pid);
    // A program no installed application names is known by its executable, so its windows are offered.
    const QString bundleID = bundle.value_or(executable);
    const QString name = (m_identity && bundle ? m_identity->applicationName(*bundle) : std::nullopt).value_or(bundleID);
    return {bundleID, name};
}

QFuture<ScreenshotCapture::Targets> ScreenshotCapture::targets() const {
    const ScreenshotCapture copy = *this;
    return QtConcurrent::run([copy] { return copy.targetsNow(); });
}

std::expected<QImage, ScreenshotError> ScreenshotCapture::grabNow(const ScreenshotCaptureTarget& target,
                                                                  bool showsCursor) const {
    if (!m_screen.canCapture())
        return std::unexpected(ScreenshotError::make(E::capturePermission));
    const auto unavailable = [] { return std::unexpected(ScreenshotError::make(E::captureUnavailable)); };
    if (const auto* display = std::get_if<ScreenshotCaptureTarget::Display>(&target.kind)) {
        const auto displays = m_screen.displays();
        if (!displays)
            return std::unexpected(ScreenshotError::fromPlatform(displays.error().message));
        const auto found = std::find_if(displays->begin(), displays->end(), [&](const auto& d) {
            return d.id == display->displayID && displayUUID(d) == display->uuid;
        });
        if (found == displays->end())
            return unavailable();
        if (auto size = CaptureShooter::outputSize(found->frame.size().toSizeF() / (found->scale > 0 ? found->scale : 1.0),
                                                   found->scale > 0 ? found->scale : 1.0);
            !size)
            return std::unexpected(size.error());
        auto picture = m_screen.grabArea(found->frame, showsCursor);
        if (!picture)
            return std::unexpected(ScreenshotError::fromPlatform(picture.error()));
        return *picture;
    }
    const auto found = windowNow(std::get<ScreenshotCaptureTarget::Window>(target.kind));
    if (!found)
        return std::unexpected(found.error());
    if (auto size = CaptureShooter::outputSize(found->frame.size().toSizeF(), 1.0); !size)
        return std::unexpected(size.error());
    auto picture = m_screen.grabWindow(found->id, showsCursor);
    if (!picture)
        return std::unexpected(ScreenshotError::fromPlatform(picture.error()));
    return *picture;
}

std::expected<platform::ScreenCapture::Window, ScreenshotError>
ScreenshotCapture::windowNow(const ScreenshotCaptureTarget::Window& window) const {
    const auto unavailable = [] { return std::unexpected(ScreenshotError::make(E::captureUnavailable)); };
    // The same process, started at the same time: a relaunched application is another one.
    const auto facts = processFacts(window.processID, m_procRoot);
    if (!facts || facts->launchDate != window.launchDate)
        return unavailable();
    const auto windows = m_screen.windows();
    if (!windows)
        return std::unexpected(ScreenshotError::fromPlatform(windows.error().message));
    const auto found = std::find_if(windows->begin(), windows->end(), [&](const auto& w) { return w.id == window.windowID; });
    if (found == windows->end() || found->pid != window.processID
        || applicationOf(window.windowID, window.processID, facts->executable).first != window.bundleID)
        return unavailable();
    return *found;
}

void ScreenshotCapture::capture(const std::optional<ScreenshotCaptureTarget>& target, bool showsCursor,
                                ArchiveCancellation cancelled, std::function<void(ScreenshotOutcome)> done) {
    if (!m_screen.canCapture())
        return done(std::unexpected(ScreenshotError::make(E::capturePermission)));
    if (isCancelled(cancelled))
        return done(std::unexpected(ScreenshotEngine::cancellation()));
    ScreenshotEditing* engine = &m_engine;
    if (!target) {
        if (!m_area)
            return done(std::unexpected(ScreenshotError::make(E::captureUnavailable)));
        m_area->captureArea([engine, cancelled, done](std::expected<OCRImage, OCRError> area) {
            if (!area) {
                if (area.error().kind == OCRError::Kind::cancelled)
                    return done(std::unexpected(ScreenshotEngine::cancellation()));
                return done(std::unexpected(ScreenshotError::fromPlatform(area.error().message)));
            }
            thenQueued(engine->importImageData(area->data, area->name, std::nullopt, cancelled),
                QCoreApplication::instance(), [done](const ScreenshotOutcome& outcome) { done(outcome); });
        });
        return;
    }
    const ScreenshotCapture copy = *this;
    const ScreenshotCaptureTarget chosen = *target;
    const QString name = chosen.isDisplay() ? QStringLiteral("Display Screenshot") : QStringLiteral("Window Screenshot");
    // Windows marked to be left out of captures leave the screen for the moment of the shot.
    std::shared_ptr<CaptureExclusion::Hold> held = CaptureExclusion::takeOff(m_screen);
    const platform::OffScreenWatches offScreen = held ? held->offScreen() : platform::OffScreenWatches();
    thenQueued(QtConcurrent::run([copy, chosen, showsCursor, offScreen] {
        (void)platform::waitUntilOffScreen(offScreen, offScreenLimit);
        return copy.grabNow(chosen, showsCursor);
    }),
        QCoreApplication::instance(),
              [engine, name, cancelled, done, held](const std::expected<QImage, ScreenshotError>& picture) mutable {
                  held.reset();
                  if (!picture)
                      return done(std::unexpected(picture.error()));
                  if (isCancelled(cancelled))
                      return done(std::unexpected(ScreenshotEngine::cancellation()));
                  thenQueued(engine->captureImage(*picture, name, cancelled),
                      QCoreApplication::instance(), [done](const ScreenshotOutcome& outcome) { done(outcome); });
              });
}

void ScreenshotCapture::cancelArea() {
    if (m_area)
        m_area->cancel();
}

void ScreenshotCapture::waitForArea(std::function<void()> done) {
    if (m_area)
        m_area->waitForCompletion(std::move(done));
    else
        done();
}

} // namespace talvorn
