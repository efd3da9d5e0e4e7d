/*
 * Takes an update from the timed or requested check to the moment the application is asked to quit
 * for it. A check fetches latest.json under the base address and ends in finishCheck, which
 * settles on available, up to date, failed or idle. From available, install starts a download
 * whose reports move the phase through verifying to ready or failed. The phase is the shared
 * state: check and install look at it before acting, and setPhase announces its changes. Values
 * kept in the defaults decide when an unasked check is due and whether its result may open the
 * window.
 */
#include "TALVORN/maintenance/update/UpdateController.h"

#include "TALVORN/maintenance/update/UpdateDownload.h"
#include "platform/defaults/Defaults.h"
#include "platform/network/Addresses.h"
#include "platform/network/Http.h"

#include <QPointer>
#include <QRegularExpression>
#include <QVersionNumber>

namespace talvorn {

namespace {

// A release answer is one small JSON object.
constexpr qint64 largestReleaseAnswer = 64 * 1024;

using Kind = UpdateController::Phase::Kind;

// Starts from a fresh Phase, so no message, release or progress of the previous one carries over.
UpdateController::Phase phaseOf(Kind kind) {
    UpdateController::Phase phase;
    phase.kind = kind;
    return phase;
}

// Stored dates are seconds since 1970 as a double: the defaults keep no date kind of their own.
QVariant dateValue(const QDateTime& date) {
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

} // namespace

UpdateController::UpdateController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies)) {
    if (m_dependencies.defaults) {
        if (const auto stored = m_dependencies.defaults->boolean(automaticKey))
            m_checksAutomatically = *stored;
    }
}

UpdateController::~UpdateController() {
    m_dailyWakeup.reset();
    // Destroyed, a running check ends without `finished`: no outcome reaches a controller going away.
    m_checkReply.reset();
    m_download.reset();
}

QDateTime UpdateController::now() const {
    return m_dependencies.clock ? m_dependencies.clock->wallNow() : QDateTime::currentDateTimeUtc();
}

std::optional<QDateTime> UpdateController::storedDate(const QString& key) const {
    if (!m_dependencies.defaults)
        return std::nullopt;
    const auto stored = m_dependencies.defaults->value(key);
    // Seconds are accepted as a double or a 64-bit integer. Any other kind counts as no date:
    // checkIfDue then checks at once, and shouldOffer ignores the reminder.
    if (!stored || (stored->typeId() != QMetaType::Double && stored->typeId() != QMetaType::LongLong))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(stored->toDouble() * 1000.0), Qt::UTC);
}

void UpdateController::setPhase(Phase phase) {
    // An equal phase is not announced, so a download that reports the same fraction twice causes
    // one signal.
    if (phase == m_phase)
        return;
    m_phase = std::move(phase);
    emit phaseChanged();
}

void UpdateController::setChecksAutomatically(bool on) {
    if (m_dependencies.defaults)
        m_dependencies.defaults->setValue(automaticKey, on);
    const bool changed = on != m_checksAutomatically;
    m_checksAutomatically = on;
    // Switching on starts the schedule over even if it was on already. Switching off drops the
    // next wake-up but leaves a running check alone.
    if (on)
        restartSchedule();
    else
        m_dailyWakeup.reset();
    if (changed)
        emit checksAutomaticallyChanged();
}

std::optional<UpdateFailure> UpdateController::locationProblem() const {
    if (m_dependencies.application.isEmpty())
        return UpdateFailure{UpdateFailure::Kind::cannotReplace};
    const auto replaceable = UpdateInstaller::checkReplaceable(m_dependencies.application, m_dependencies.appImageMount);
    if (!replaceable)
        return replaceable.error();
    return std::nullopt;
}

void UpdateController::start() {
    // A second call would otherwise put off the pending first check by the full delay again.
    if (!m_dependencies.enabled || m_started)
        return;
    m_started = true;
    restartSchedule();
}

void UpdateController::restartSchedule() {
    // Dropped before the conditions are tested, so no wake-up is left behind when automatic checks
    // are off.
    m_dailyWakeup.reset();
    if (!m_dependencies.enabled || !m_checksAutomatically || !m_dependencies.clock)
        return;
    // Forced: the first check of a schedule ignores how recent the stored one is. The later ones
    // respect it.
    scheduleNext(firstCheckDelay, true);
}

void UpdateController::scheduleNext(std::chrono::milliseconds delay, bool force) {
    const auto deadline = m_dependencies.clock->continuousNow() + delay;
    QPointer<UpdateController> self(this);
    m_dailyWakeup = m_dependencies.clock->wakeAt(deadline, [self, force] {
        if (!self)
            return;
        self->checkIfDue(force);
        // The check emits signals, and a slot may switch automatic checks off or destroy the
        // controller, so both are tested again before the next wake-up is set.
        if (self && self->m_checksAutomatically)
            self->scheduleNext(checkInterval, false);
    });
}

void UpdateController::systemDidWake() {
    // Not forced, so a wake soon after the last check sends nothing.
    if (m_started)
        checkIfDue(false);
}

void UpdateController::checkIfDue(bool force) {
    if (!m_checksAutomatically)
        return;
    const std::optional<QDateTime> last = storedDate(lastCheckKey);
    if (force || !last || double(last->msecsTo(now())) / 1000.0 > checkGateSeconds)
        check(false);
}

QString UpdateController::checkFailedMessage(const QUrl& base, const QString& cause) {
    // The host is enough for the reader; the whole address stands in when there is no host, and a
    // general phrase when that is empty too.
    const QString where = base.host().isEmpty() ? base.toString() : base.host();
    // Both values go in with one arg call, so a "%2" inside the first is not replaced in turn.
    return QStringLiteral("TALVORN couldn't check for updates at %1. %2").arg(where.isEmpty() ? QStringLiteral("the update address") : where, cause);
}

bool UpdateController::isAcceptableBase(const QUrl& base) {
    if (!base.isValid() || base.host().isEmpty())
        return false;
    if (base.scheme() == QLatin1String("https"))
        return true;
    // Plain http can be read and changed on the way: only a server on this computer may speak it.
    return base.scheme() == QLatin1String("http") && platform::isLoopbackAddress(base.host());
}

bool UpdateController::isAcceptableDownload(const QUrl& base, const QString& address) {
    // Strict mode refuses a malformed address. The tolerant default would repair it, and the text
    // matched below would then differ from the address tested here.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    // Scheme and host as the release wrote them, letter case included (an address object would fold
    // the case): the rule is the service's own origin, nothing that merely resembles it.
    static const QRegularExpression origin(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://(?:[^@/?#]*@)?(\\[[^\\]]*\\]|[^:/?#]*)"));
    // The first group is the scheme, the second the host, with brackets for IPv6. A user part
    // before "@" is passed over so that it is not taken for the host.
    const QRegularExpressionMatch written = origin.match(address);
    if (!written.hasMatch())
        return false;
    // A port left out counts as the scheme's usual one, so an https address naming 443 matches a
    // base that names none.
    const int defaultPort = base.scheme() == QLatin1String("https") ? 443 : 80;
    return written.captured(1) == base.scheme() && written.captured(2) == base.host(QUrl::FullyEncoded) &&
           url.port(defaultPort) == base.port(defaultPort);
}

void UpdateController::check(bool userInitiated) {
    switch (m_phase.kind) {
    // A download is not disturbed by a new check; a user who asks is shown its progress instead.
    case Kind::downloading:
    case Kind::verifying:
        if (userInitiated)
            showWindow();
        return;
    case Kind::checking:
        // The user joins the check already running: finishCheck reads this flag and shows the
        // result as if the check had been asked for by hand.
        if (userInitiated)
            m_userWaiting = true;
        return;
    default:
        break;
    }
    setPhase(phaseOf(Kind::checking));
    // Stored at the start, so a check that fails also counts as the last one and is not repeated
    // on every wake.
    if (m_dependencies.defaults)
        m_dependencies.defaults->setValue(lastCheckKey, dateValue(now()));
    // The failure is queued, so the result arrives after this call has returned, as it would from
    // a real request. With the controller as context, the queued call is dropped if the controller
    // goes first.
    if (!isAcceptableBase(m_dependencies.base)) {
        // Refused before anything is sent.
        QMetaObject::invokeMethod(
            this,
            [this, userInitiated] {
                finishCheck(userInitiated, std::nullopt, false,
                            QStringLiteral("Its address is not https, and only a server on this computer may be asked "
                                           "over plain http."));
            },
            Qt::QueuedConnection);
        return;
    }
    // Made on the first check and kept for later ones. When that fails nothing is kept, and the
    // next check tries again.
    if (!m_checkNetwork) {
        // A session keeps no cache, cookie or credentials: every check asks the service afresh.
        auto network = platform::HttpSession::make();
        if (!network) {
            qWarning("%s", qUtf8Printable(network.error().message));
            QMetaObject::invokeMethod(
                this,
                [this, userInitiated, cause = network.error().message] {
                    finishCheck(userInitiated, std::nullopt, false, cause);
                },
                Qt::QueuedConnection);
            return;
        }
        m_checkNetwork = std::move(*network);
    }
    QUrl url = m_dependencies.base;
    // One slash either way: "/updates" and "/updates/" both become "/updates/latest.json".
    url.setPath(url.path().endsWith(QLatin1Char('/')) ? url.path() + QStringLiteral("latest.json")
                                                      : url.path() + QStringLiteral("/latest.json"));
    platform::HttpExchange::Events events;
    // The flag travels with this request and tells who began it; a user who joins later is
    // remembered in m_userWaiting.
    events.readable = [this, userInitiated] { checkReadable(userInitiated); };
    events.finished = [this, userInitiated] { checkFinished(userInitiated); };
    m_checkReply = m_checkNetwork->send(
        UpdateDownload::serviceRequest(url, m_dependencies.transferTimeout, m_dependencies.extraAuthorities), std::move(events));
}

void UpdateController::checkReadable(bool userInitiated) {
    // A release answer larger than any real one is refused now rather than held whole until its end.
    // Other statuses' bodies are never read, and a large "not found" page still means none is published.
    if (m_checkReply->status() == 200 && m_checkReply->bytesAvailable() > largestReleaseAnswer) {
        // Dropping the exchange here ends it without `finished`, so finishCheck runs once for this
        // check.
        m_checkReply.reset();
        finishCheck(userInitiated, std::nullopt, false,
                    QStringLiteral("Its answer is larger than any description of a release."));
    }
}

void UpdateController::checkFinished(bool userInitiated) {
    // Goes when this returns, inside its own `finished`, which an exchange allows.
    const std::unique_ptr<platform::HttpExchange> reply = std::move(m_checkReply);
    // No status at all becomes 0, which leaves the explanation to the transfer's error below.
    const int status = reply->status().value_or(0);
    // Not a failure: no release is published, so the check ends as up to date.
    if (status == 404) {
        finishCheck(userInitiated, std::nullopt, true);
        return;
    }
    std::optional<Release> release;
    QString cause;
    // A server that answered says more by its status than the transfer's error does.
    if (status != 0 && status != 200) {
        cause = QStringLiteral("The server answered with status %1 instead of a release.").arg(status);
    } else if (reply->error() != platform::HttpError::none) {
        QString why = reply->errorString();
        // The sentence below brings its own full stop, so the ones at the end of the error text
        // are taken off.
        while (why.endsWith(QLatin1Char('.')))
            why.chop(1);
        cause = QStringLiteral("The connection failed: %1. Check your internet connection and try again.").arg(why);
    } else if (reply->bytesAvailable() > largestReleaseAnswer) {
        // Told apart before decoding: reading only the first 65536 bytes of a longer answer would
        // cut its JSON short and blame the wrong cause.
        cause = QStringLiteral("Its answer is larger than any description of a release.");
    } else if (release = Release::decode(reply->read(largestReleaseAnswer)); !release) {
        cause = QStringLiteral("Its answer is not a description of a release.");
    }
    finishCheck(userInitiated, release, false, cause);
}

void UpdateController::finishCheck(bool userInitiated, const std::optional<Release>& release, bool notFound,
                                   const QString& cause) {
    // The open window is waited on too: a silent idle would turn what it shows into "You're up to
    // date!" although nothing was found.
    const bool wanted = userInitiated || m_userWaiting || m_windowOpen;
    // Cleared with each result, or a later automatic check would open the window for a user who is
    // no longer waiting.
    m_userWaiting = false;
    if (!release && !notFound) {
        if (wanted) {
            Phase failed = phaseOf(Kind::failed);
            failed.message = checkFailedMessage(m_dependencies.base, cause);
            failed.duringCheck = true;
            setPhase(failed);
            showWindow();
        } else {
            // An unasked check fails quietly; the schedule brings the next attempt.
            setPhase(phaseOf(Kind::idle));
        }
        return;
    }
    // The build must be strictly higher and the C library new enough. A release this system cannot
    // run ends as up to date, not as a failure.
    if (release && currentBuild() < release->buildNumber() &&
        supportsSystem(release->minimumGlibc, m_dependencies.systemVersion)) {
        Phase available = phaseOf(Kind::available);
        available.release = release;
        setPhase(available);
        // The phase is available either way; a skipped or postponed build only keeps the window
        // from opening by itself.
        if (wanted || shouldOffer(release->buildNumber()))
            showWindow();
        return;
    }
    Phase upToDate = phaseOf(Kind::upToDate);
    upToDate.date = now();
    setPhase(upToDate);
    if (wanted)
        showWindow();
}

bool UpdateController::supportsSystem(const std::optional<QString>& minimum, const QString& running) {
    if (!minimum)
        return true;
    QList<int> numbers;
    for (const QString& segment : minimum->split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        bool ok = false;
        // A segment that is not a number is dropped, not read as 0: "2.x.36" becomes 2.36.0.
        const int number = segment.toInt(&ok);
        if (ok)
            numbers.append(number);
    }
    // Both sides are filled up to three numbers, because QVersionNumber ranks 2.36 below 2.36.0
    // and a system with exactly the minimum would be refused.
    while (numbers.size() < 3)
        numbers.append(0);
    QList<int> have = QVersionNumber::fromString(running).segments();
    while (have.size() < 3)
        have.append(0);
    // Compared number by number, so 2.9 is older than 2.36; a fourth number plays no part.
    return QVersionNumber(have.mid(0, 3)) >= QVersionNumber(numbers.mid(0, 3));
}

bool UpdateController::shouldOffer(qint64 build) const {
    if (!m_dependencies.defaults)
        return true;
    const qint64 skipped = m_dependencies.defaults->integer(skippedBuildKey).value_or(0);
    const qint64 remind = m_dependencies.defaults->integer(remindBuildKey).value_or(0);
    const std::optional<QDateTime> until = storedDate(remindUntilKey);
    // Comes first, so a skipped build stays skipped even when its reminder runs out. Another build
    // number is not affected.
    if (build == skipped)
        return false;
    // A reminder holds back only the build it was set for, and only if its date can be read.
    if (build != remind || !until)
        return true;
    return now() >= *until;
}

void UpdateController::showWindow() {
    if (m_dependencies.showWindow) {
        // Set before the callback runs, and only if there is one: without a window, m_windowOpen
        // must stay false or automatic failures would count as wanted.
        m_windowOpen = true;
        m_dependencies.showWindow();
    }
}

void UpdateController::setWindowActions(std::function<void()> show, std::function<void()> close) {
    m_dependencies.showWindow = std::move(show);
    m_dependencies.closeWindow = std::move(close);
}

void UpdateController::windowWillClose() {
    m_windowOpen = false;
    // Closing the window by hand counts as "later". When dismiss closes it, the choice is already
    // made: without this test, skipping a version would store a reminder as well, and remindLater,
    // which ends in dismiss, could come back here again.
    if (!m_closingWindow)
        remindLater();
}

void UpdateController::dismiss() {
    m_windowOpen = false;
    if (m_dependencies.closeWindow) {
        // Covers only a close reported while closeWindow runs, so the callback must report it
        // before returning.
        m_closingWindow = true;
        m_dependencies.closeWindow();
        m_closingWindow = false;
    }
    // A failure is done with once dismissed. Other phases stay, so a download goes on with its
    // window closed.
    if (m_phase.kind == Kind::failed)
        setPhase(phaseOf(Kind::idle));
}

void UpdateController::skipThisVersion() {
    // Outside an offer there is no build to skip, and the call only closes the window.
    if (m_phase.kind == Kind::available && m_phase.release && m_dependencies.defaults)
        m_dependencies.defaults->setValue(skippedBuildKey, m_phase.release->buildNumber());
    dismiss();
}

void UpdateController::remindLater() {
    if (m_phase.kind == Kind::available && m_phase.release && m_dependencies.defaults) {
        // The build is kept beside the date, so a newer release is offered without waiting for the
        // reminder to run out.
        m_dependencies.defaults->setValue(remindBuildKey, m_phase.release->buildNumber());
        m_dependencies.defaults->setValue(remindUntilKey, dateValue(now().addSecs(remindSeconds)));
    }
    dismiss();
}

void UpdateController::install() {
    if (m_phase.kind != Kind::available || !m_phase.release)
        return;
    // Copied, because setPhase replaces m_phase while the download and its last callback still
    // need the release.
    const Release release = *m_phase.release;
    // The location and the signing key are tested before the download, so an update that could not
    // be installed costs no transfer.
    if (const std::optional<UpdateFailure> problem = locationProblem()) {
        Phase failed = phaseOf(Kind::failed);
        failed.message = problem->message();
        setPhase(failed);
        return;
    }
    if (!m_dependencies.installer.trusts(release)) {
        Phase failed = phaseOf(Kind::failed);
        failed.message = UpdateFailure{UpdateFailure::Kind::untrustedKey}.message();
        setPhase(failed);
        return;
    }
    Phase downloading = phaseOf(Kind::downloading);
    downloading.release = release;
    setPhase(downloading);
    // Turns null when the controller is destroyed, so a late report finds nothing instead of a
    // dangling pointer.
    QPointer<UpdateController> self(this);
    m_download = std::make_unique<UpdateDownload>(
        release,
        UpdateDownload::Settings{m_dependencies.base, m_dependencies.updateFolder, m_dependencies.installer,
                                 m_dependencies.extraAuthorities, m_dependencies.transferTimeout},
        [self](double fraction) {
            // A late report never overwrites a later phase.
            if (!self || self->m_phase.kind != Kind::downloading)
                return;
            Phase phase = self->m_phase;
            // Only the fraction changes in the copied phase; the release stays in it for
            // cancelDownload to offer again.
            phase.fraction = std::clamp(fraction, 0.0, 1.0);
            self->setPhase(phase);
        },
        [self] {
            if (!self || self->m_phase.kind != Kind::downloading)
                return;
            Phase phase = self->m_phase;
            phase.kind = Kind::verifying;
            self->setPhase(phase);
        },
        [self, release](const UpdateDownload::Outcome& outcome) {
            if (self)
                self->finishDownload(outcome, release);
        });
    // Started only once m_download holds it, so cancelDownload can reach it even from a report
    // made during the start.
    m_download->start();
}

void UpdateController::cancelDownload() {
    if (m_phase.kind != Kind::downloading && m_phase.kind != Kind::verifying)
        return;
    if (m_download)
        m_download->cancel();
    // Leaving the download phases also makes the progress callbacks above ignore reports that
    // still arrive. The same release can be installed again without a new check.
    Phase available = phaseOf(Kind::available);
    available.release = m_phase.release;
    setPhase(available);
}

void UpdateController::finishDownload(const std::expected<UpdateInstaller::Staged, UpdateFailure>& outcome,
                                      const Release& release) {
    if (!outcome) {
        Phase failed = phaseOf(Kind::failed);
        failed.message = outcome.error().message();
        failed.release = release;
        setPhase(failed);
        return;
    }
    Phase ready = phaseOf(Kind::ready);
    ready.release = release;
    ready.staged = *outcome;
    setPhase(ready);
    // Set before the application is asked to quit, so the staged update is in place when quitting
    // begins.
    m_pending = *outcome;
    if (m_dependencies.terminate)
        m_dependencies.terminate();
}

void UpdateController::quitCalledOff() {
    // The staged update is let go here; choosing to install again starts a new download.
    m_pending.reset();
    // The offer stands again: "Installing…" would otherwise stay on screen for the rest of the run.
    if (m_phase.kind == Kind::ready) {
        Phase available = phaseOf(Kind::available);
        available.release = m_phase.release;
        setPhase(available);
    }
}

} // namespace talvorn
