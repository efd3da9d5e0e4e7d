#include "TALVORN/shell/delegate/QuitCoordinator.h"

#include <QTimer>
#include <memory>
#include <utility>

namespace talvorn {

namespace {

using S = QuitSlot;

constexpr std::array immediateStops{
    S::dimming, S::audioDevices, S::profiles,   S::shelf,           S::screenshots, S::clipboard, S::camera,
    S::capture, S::appVolume,    S::videoQuick, S::screenRecording, S::uninstaller, S::fileRules};

constexpr std::array pendingChecks{
    S::profiles,        S::audioDevices, S::camera,   S::taskMonitor, S::archive,     S::batteryHistory,
    S::rename,          S::ocr,          S::archives, S::images,      S::screenshots, S::clipboard,
    S::screenRecording, S::videos,       S::pdf,      S::uninstaller, S::fileRules, S::peerChanges};

constexpr std::array deferralChecks{S::profiles,    S::audioDevices, S::camera,
                                    S::fileRules,   S::uninstaller,  S::videos,
                                    S::screenshots, S::clipboard,    S::screenRecording};

constexpr std::array routineSteps{
    S::rename,    S::ocr,      S::screenshots, S::clipboard, S::camera, S::screenRecording, S::uninstaller,
    S::fileRules, S::archives, S::images,      S::pdf,       S::videos, S::profiles,        S::audioDevices};

constexpr std::array historySaves{S::archive, S::batteryHistory};

// Every place: the ones whose quit state is cleared first, then those whose immediate stop must be
// undone too (shortcuts, panels, volume taps, conversions), so no tool stays stopped after a cancel.
constexpr std::array cancelRestores{
    S::profiles,       S::camera,      S::fileRules,    S::uninstaller, S::screenRecording,
    S::clipboard,      S::shelf,       S::screenshots,  S::videos,      S::archive,
    S::batteryHistory, S::taskMonitor, S::rename,       S::ocr,         S::archives,
    S::images,         S::pdf,         S::audioDevices, S::capture,     S::appVolume,
    S::videoQuick,     S::dimming,     S::notes,        S::keepAwake,   S::peerChanges};
static_assert(cancelRestores.size() == quitSlotCount);

constexpr std::array everySlot{S::archive,     S::batteryHistory, S::rename,     S::ocr,
                               S::taskMonitor, S::audioDevices,   S::profiles,   S::pdf,
                               S::videos,      S::screenshots,    S::clipboard,  S::camera,
                               S::capture,     S::appVolume,      S::videoQuick, S::screenRecording,
                               S::uninstaller, S::fileRules,      S::dimming,    S::images,
                               S::archives,    S::shelf,          S::notes,      S::peerChanges,
                               // Last: a tool that finishes work before the end may still need the
                               // machine awake for it.
                               S::keepAwake};
static_assert(everySlot.size() == quitSlotCount);

} // namespace

QuitCoordinator::QuitCoordinator(Review review, QObject* parent)
    : QObject(parent)
    , m_review(std::move(review)) {}

QuitCoordinator::~QuitCoordinator() = default;

std::span<const QuitSlot> QuitCoordinator::immediateStopOrder() {
    return immediateStops;
}
std::span<const QuitSlot> QuitCoordinator::pendingOrder() {
    return pendingChecks;
}
std::span<const QuitSlot> QuitCoordinator::deferralOrder() {
    return deferralChecks;
}
std::span<const QuitSlot> QuitCoordinator::routineOrder() {
    return routineSteps;
}
std::span<const QuitSlot> QuitCoordinator::historyOrder() {
    return historySaves;
}
std::span<const QuitSlot> QuitCoordinator::cancelOrder() {
    return cancelRestores;
}

void QuitCoordinator::setComponent(QuitSlot slot, QuitComponent component) {
    m_components[static_cast<std::size_t>(slot)] = std::move(component);
}

const QuitComponent* QuitCoordinator::component(QuitSlot slot) const {
    const QuitComponent& row = m_components[static_cast<std::size_t>(slot)];
    return row.owner ? &row : nullptr;
}

QuitCoordinator::Reply QuitCoordinator::applicationShouldTerminate() {
    for (QuitSlot slot : everySlot) {
        const QuitComponent* row = component(slot);
        if (!row || !row->allowsQuit || row->allowsQuit())
            continue;
        // A routine that already proceeded left every tool in its quit state; without the cancel
        // path the application would run on half shut down, and the next request would end it
        // without asking anyone whether work is pending.
        if (m_prepared) {
            m_prepared = false;
            restoreAll();
        }
        m_unsavedSettled = false;
        emit quitRefused();
        return Reply::cancel;
    }

    // Asked before anything stops, so keeping running needs nothing put back.
    if (m_settlingUnsaved && m_unattended && m_askingUnsaved) {
        // The session ends while the question is open: nobody will answer it, so what waits goes
        // aside now and this request goes on; the answer the closing question gives is not the user's.
        m_askingUnsaved = false;
        if (m_unsaved.keepAside)
            m_unsaved.keepAside();
        m_settlingUnsaved = false;
        m_unsavedSettled = true;
    }
    if (m_settlingUnsaved)
        return Reply::cancel;
    if (!m_unsavedSettled && !m_running && m_unsaved.hasWaiting && m_unsaved.hasWaiting()) {
        m_settlingUnsaved = true;
        QTimer::singleShot(0, this, [this] { settleUnsaved(); });
        return Reply::cancel;
    }

    for (QuitSlot slot : immediateStops)
        if (const QuitComponent* row = component(slot); row && row->stopNow)
            row->stopNow();

    if (m_prepared) {
        m_prepared = false;
        return Reply::now;
    }
    if (m_running)
        return m_defers ? Reply::cancel : Reply::later;

    const auto holds = [this](QuitSlot slot, auto member) {
        const QuitComponent* row = component(slot);
        return row && row->*member && (row->*member)();
    };
    bool pending = false;
    for (QuitSlot slot : pendingChecks)
        if ((pending = holds(slot, &QuitComponent::hasPendingWork)))
            break;
    if (!pending)
        return Reply::now;

    bool defers = false;
    for (QuitSlot slot : deferralChecks)
        if ((defers = holds(slot, &QuitComponent::needsRunningApplication)))
            break;

    m_running = true;
    m_defers = defers;
    m_workDeadline.setRemainingTime(m_workLimit);
    // The routine starts once this request has been answered.
    QTimer::singleShot(0, this, [this] { runSteps(0); });
    return defers ? Reply::cancel : Reply::later;
}

void QuitCoordinator::settleUnsaved() {
    if (!m_unsaved.retry) {
        unsavedTried();
        return;
    }
    // Each attempt, the first and every Try Again the user chose, has the whole time of its own.
    m_workDeadline.setRemainingTime(m_workLimit);
    QPointer<QuitCoordinator> self(this);
    auto over = std::make_shared<bool>(false);
    auto tried = [self, over] {
        if (std::exchange(*over, true))
            return;
        if (self)
            self->unsavedTried();
    };
    // An attempt that never ends is taken as one that failed: the question follows, rather than every
    // later quit request being put off behind it.
    armDeadline("trying the refused changes again", QStringLiteral("the settings store"), over, tried);
    m_unsaved.retry(tried);
}

void QuitCoordinator::armDeadline(const char* what, const QString& whose, std::shared_ptr<const bool> over,
                                  std::function<void()> giveUp) {
    const qint64 remaining = std::max<qint64>(0, m_workDeadline.remainingTime());
    QTimer::singleShot(std::chrono::milliseconds(remaining), this,
                       [what, whose, over = std::move(over), giveUp = std::move(giveUp)] {
                           if (*over)
                               return;
                           qWarning("TALVORN quits without waiting further for %s (%s): it did not end within "
                                    "the time a quit waits.",
                                    what, qUtf8Printable(whose));
                           giveUp();
                       });
}

void QuitCoordinator::unsavedTried() {
    if (!m_unsaved.hasWaiting || !m_unsaved.hasWaiting()) {
        unsavedSettled();
        return;
    }
    if (m_unattended || !m_unsaved.ask) {
        if (m_unsaved.keepAside)
            m_unsaved.keepAside();
        unsavedSettled();
        return;
    }
    m_askingUnsaved = true;
    const UnsavedCheck::Choice choice = m_unsaved.ask();
    // Overtaken by the session's end while it was open.
    if (!std::exchange(m_askingUnsaved, false))
        return;
    switch (choice) {
    case UnsavedCheck::Choice::tryAgain:
        settleUnsaved();
        return;
    case UnsavedCheck::Choice::quitAndLose:
        if (m_unsaved.drop)
            m_unsaved.drop();
        unsavedSettled();
        return;
    case UnsavedCheck::Choice::keepRunning:
        m_settlingUnsaved = false;
        emit quitRefused();
        return;
    }
}

void QuitCoordinator::unsavedSettled() {
    m_settlingUnsaved = false;
    m_unsavedSettled = true;
    emit terminationRequested();
}

void QuitCoordinator::await(const QuitComponent& row, const char* what,
                            const std::function<void(std::function<void()>)>& step, std::function<void()> next,
                            std::function<void()> givenUp) {
    struct Wait {
        QMetaObject::Connection ownerGone;
    };
    auto wait = std::make_shared<Wait>();
    auto over = std::make_shared<bool>(false);
    QPointer<QuitCoordinator> self(this);
    auto advance = [self, wait, over, next = std::move(next)] {
        if (std::exchange(*over, true))
            return;
        QObject::disconnect(wait->ownerGone);
        if (self)
            next();
    };
    // A tool that goes away while its work is awaited will never say it is done.
    wait->ownerGone = connect(row.owner.data(), &QObject::destroyed, this, advance);
    // Nor will one that is stuck: the deadline moves the quit on without it.
    const QString whose = QString::fromLatin1(row.owner->metaObject()->className());
    armDeadline(what, whose, over, [advance, givenUp = std::move(givenUp)] {
        if (givenUp)
            givenUp();
        advance();
    });
    step(advance);
}

void QuitCoordinator::runSteps(std::size_t index) {
    for (; index < routineSteps.size(); ++index) {
        const QuitComponent* row = component(routineSteps[index]);
        if (!row || !row->finishForQuit)
            continue;
        const auto finishForQuit = row->finishForQuit;
        await(
            *row, "its work to finish or cancel",
            [finishForQuit](std::function<void()> done) { finishForQuit(std::move(done)); },
            [this, index] { runSteps(index + 1); });
        return;
    }
    saveHistories(0, true);
}

void QuitCoordinator::saveHistories(std::size_t index, bool allSaved) {
    for (; index < historySaves.size(); ++index) {
        const QuitComponent* row = component(historySaves[index]);
        if (!row || !row->saveHistory)
            continue;
        const auto saveHistory = row->saveHistory;
        // A history whose owner went away while saving has nothing left to save; one given up at the
        // deadline is not known to be saved, and the review says so.
        auto saved = std::make_shared<bool>(true);
        await(
            *row, "its history to be saved",
            [saveHistory, saved](std::function<void()> done) {
                saveHistory([saved, done = std::move(done)](bool result) {
                    *saved = result;
                    done();
                });
            },
            [this, index, allSaved, saved] { saveHistories(index + 1, allSaved && *saved); },
            [saved] { *saved = false; });
        return;
    }
    review(allSaved);
}

void QuitCoordinator::review(bool historiesSaved) {
    std::vector<QuitFinding> findings;
    if (!historiesSaved)
        findings.push_back({QuitFinding::Concern::historiesNotSaved, {}});
    for (QuitSlot slot : everySlot) {
        const QuitComponent* row = component(slot);
        if (row && row->saveRecords && !row->saveRecords())
            findings.push_back({QuitFinding::Concern::taskRecordsNotSaved, {}});
    }
    for (QuitSlot slot : everySlot) {
        const QuitComponent* row = component(slot);
        if (!row || !row->findings)
            continue;
        for (QuitFinding& finding : row->findings())
            findings.push_back(std::move(finding));
    }

    if (m_unattended) {
        endTrackedWork(0);
        return;
    }
    if (m_review(findings)) {
        // The time the user took to answer is not the tools' time: ending the tracked work has the
        // whole limit again.
        m_workDeadline.setRemainingTime(m_workLimit);
        endTrackedWork(0);
        return;
    }
    restoreAll();
    emit quitRefused();
    finish(false);
}

void QuitCoordinator::endTrackedWork(std::size_t index) {
    // Tracked work ends only now that every answer was to quit: a cancelled quit leaves it running.
    for (; index < everySlot.size(); ++index) {
        const QuitComponent* row = component(everySlot[index]);
        if (!row || !row->endForQuit)
            continue;
        const auto endForQuit = row->endForQuit;
        await(
            *row, "its tracked work to end",
            [endForQuit](std::function<void()> done) { endForQuit(std::move(done)); },
            [this, index] { endTrackedWork(index + 1); });
        return;
    }
    finish(true);
}

void QuitCoordinator::restoreAll() {
    for (QuitSlot slot : cancelRestores)
        if (const QuitComponent* row = component(slot); row && row->restoreAfterCancelledQuit)
            row->restoreAfterCancelledQuit();
}

void QuitCoordinator::finish(bool proceed) {
    m_running = false;
    // A later quit asks again about what waits then.
    if (!proceed)
        m_unsavedSettled = false;
    if (m_defers) {
        m_defers = false;
        if (proceed) {
            m_prepared = true;
            emit terminationRequested();
        }
        // A cancelled deferred routine sends nothing: the request was already answered cancel.
        return;
    }
    emit terminateReplied(proceed);
}

} // namespace talvorn
