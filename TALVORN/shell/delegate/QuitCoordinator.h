#pragma once

#include "TALVORN/shell/delegate/QuitComponent.h"
#include "TALVORN/shell/delegate/QuitSlot.h"

#include <QDeadlineTimer>
#include <QObject>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace talvorn {

// Answers every request to quit. It stops at once what can stop, asks each component whether work is
// pending, and lets the application end at once when none is. Otherwise it runs one quit routine that
// lets each component finish or cancel in a fixed order, saves the histories and asks the user through
// the review about whatever was not finished safely; then the application ends, or every component
// goes back to normal running.
//
// While the routine runs the request is either held (answered `later`, the decision follows through
// `terminateReplied`) or deferred (answered `cancel`; a routine that proceeds asks again through
// `terminationRequested`, and that request is answered `now`). Main thread only.
//
// Every quit, however it was asked for (a menu, Ctrl+Q, the last window closed, a relaunch, a signal at
// logout), waits for the tools' work for `workLimit` at most before the user's answer and again after
// it: a tool that never says it is done is left behind with a warning, and the quit goes on. The time
// the user takes to answer a question is never counted.
class QuitCoordinator final : public QObject {
    Q_OBJECT

public:
    enum class Reply { now, later, cancel };

    // The review: what to tell the user, in any order; answers whether to proceed.
    using Review = std::function<bool(const std::vector<QuitFinding>& findings)>;

    explicit QuitCoordinator(Review review, QObject* parent = nullptr);
    ~QuitCoordinator() override;

    // How long a quit waits for the tools' work on either side of the review: short enough that a
    // logout, which kills the process a few seconds after its signal, still sees the routine end by
    // itself.
    static constexpr std::chrono::milliseconds defaultWorkLimit{4'000};
    void setWorkLimit(std::chrono::milliseconds limit) { m_workLimit = limit; }

    // Puts a component in its place, replacing the one before; a row without an owner empties it.
    void setComponent(QuitSlot slot, QuitComponent component);

    // Changes the disk refused, which quitting would lose. Before anything stops, a quit while some
    // wait tries them once more; when they still wait it asks (or, unattended, keeps them aside for
    // the next start) and the application runs on normally meanwhile.
    struct UnsavedCheck {
        enum class Choice { tryAgain, quitAndLose, keepRunning };
        std::function<bool()> hasWaiting;
        // Calls `done` once the attempt has ended.
        std::function<void(std::function<void()> done)> retry;
        std::function<Choice()> ask;
        // Where nobody can answer: keeps what waits where the next start applies it.
        std::function<void()> keepAside;
        // The user chose to lose what waits.
        std::function<void()> drop;
    };
    void setUnsavedCheck(UnsavedCheck check) { m_unsaved = std::move(check); }
    // Whether the unsaved changes are being tried or asked about now.
    bool isSettlingUnsaved() const { return m_settlingUnsaved; }

    // One quit request. Runs on every request, also the second one of a deferred routine.
    Reply applicationShouldTerminate();

    // Quits that nobody can answer (the session ends, the system stops the application): the review
    // is not shown and the quit proceeds, so a logout is never held up by a dialog.
    void setUnattended(bool unattended) { m_unattended = unattended; }
    bool isUnattended() const { return m_unattended; }

    bool isRunning() const { return m_running; }
    bool defersTerminationRequest() const { return m_defers; }
    bool preparedTermination() const { return m_prepared; }

    // The orders in which each phase walks the places.
    static std::span<const QuitSlot> immediateStopOrder();
    static std::span<const QuitSlot> pendingOrder();
    static std::span<const QuitSlot> deferralOrder();
    static std::span<const QuitSlot> routineOrder();
    static std::span<const QuitSlot> historyOrder();
    static std::span<const QuitSlot> cancelOrder();

signals:
    // A held routine decided: true to end, false to keep running.
    void terminateReplied(bool terminate);
    // A deferred routine decided to proceed: quit again, and the request is answered `now`.
    void terminationRequested();
    // A quit was refused (a component refused, or the user cancelled): a pending relaunch or a staged
    // update must be forgotten, so a later ordinary quit does neither.
    void quitRefused();

private:
    // The row in `slot` while its owner lives.
    const QuitComponent* component(QuitSlot slot) const;
    void runSteps(std::size_t index);
    void saveHistories(std::size_t index, bool allSaved);
    void review(bool historiesSaved);
    void endTrackedWork(std::size_t index);
    void restoreAll();
    void finish(bool proceed);
    // Calls `step` with a continuation that runs `next` once, when the step is done or its owner gone.
    // A step still running when the quit's deadline passes is given up with a warning naming `what`,
    // after `givenUp`.
    void await(const QuitComponent& row, const char* what, const std::function<void(std::function<void()>)>& step,
               std::function<void()> next, std::function<void()> givenUp = {});
    // Once the deadline passed, a step not `over` by then is warned of and given up through `giveUp`.
    void armDeadline(const char* what, const QString& whose, std::shared_ptr<const bool> over,
                     std::function<void()> giveUp);

    void settleUnsaved();
    void unsavedTried();
    void unsavedSettled();

    UnsavedCheck m_unsaved;
    bool m_settlingUnsaved = false;
    // The question about them is open (its dialog runs a loop of its own under this object).
    bool m_askingUnsaved = false;
    // What waited was saved, kept aside or given up by the user: this quit goes on without asking again.
    bool m_unsavedSettled = false;
    std::array<QuitComponent, quitSlotCount> m_components;
    Review m_review;
    bool m_running = false;
    bool m_defers = false;
    bool m_prepared = false;
    bool m_unattended = false;
    std::chrono::milliseconds m_workLimit = defaultWorkLimit;
    // When the wait for the tools' work ends, from the routine's start and again after the review.
    QDeadlineTimer m_workDeadline;
};

} // namespace talvorn
