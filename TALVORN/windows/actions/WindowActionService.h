#pragma once

#include "TALVORN/vocabulary/DisplayGeometry.h"
#include "TALVORN/windows/actions/CycleState.h"
#include "TALVORN/windows/actions/WindowActionManaging.h"
#include "TALVORN/windows/actions/WindowReference.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

namespace talvorn {

namespace platform {
class AccessibilityTrust;
class WindowSystem;
} // namespace platform

// Moves and resizes other applications' windows: computes the target frame, writes size and
// position, waits for each write to hold, confirms the whole frame or puts the window back, and
// remembers per window the frame before its last arrangement and where its cycle of repeated halves
// stands. One arrangement at a time; activation runs beside it.
//
// Main thread only. Waits go through the scheduler, so tests run them on a virtual clock.
class WindowActionService final : public QObject, public WindowActionManaging {
    Q_OBJECT

public:
    // Calls `work` once, on the main thread, after `delay`. The default is a single-shot QTimer, which
    // pauses during suspend; harmless for waits of 50 milliseconds on windows that cannot move while
    // the machine sleeps either.
    using Scheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> work)>;

    static constexpr std::chrono::milliseconds settleInterval{50};
    static constexpr int settleReads = 24;
    static constexpr int settledReadsInARow = 3;
    static constexpr double tolerance = 3;
    // The one request with the whole frame is read back this often, and counts as landed once it
    // holds on a few reads in a row; when it has not landed after the last read, the frame is written
    // setting by setting.
    static constexpr std::chrono::milliseconds landingInterval{5};
    static constexpr int landingReads = 30;
    static constexpr int landedReadsInARow = 3;
    // How far a dragged window may be from a frame and still count as sitting there.
    static constexpr double dragTolerance = 6;
    static constexpr qsizetype historyLimit = 512;
    static constexpr int activationTests = 8;

    // `windows` and `trust` must outlive the service. `ownPid` is this process's.
    WindowActionService(platform::WindowSystem& windows, platform::AccessibilityTrust& trust, qint64 ownPid,
                        Scheduler scheduler = {}, QObject* parent = nullptr);
    ~WindowActionService() override;

    void perform(WindowArrangement action, const WindowSnapshot& window, const std::optional<SnapPlacement>& snap,
                 const std::optional<QRectF>& frame, Cancelled cancelled, Done<WindowManagementResult> done) override;
    void moveToFrame(const WindowSnapshot& window, const QRectF& frame, Cancelled cancelled,
                     Done<WindowManagementResult> done) override;
    void moveToEarlier(const WindowSnapshot& window, const EarlierFrame& earlier, Cancelled cancelled,
                       Done<WindowManagementResult> done) override;
    void activate(const WindowSnapshot& window, Cancelled cancelled, Done<WindowActivationResult> done) override;

    std::optional<QRectF> currentFrame(const WindowSnapshot& window) const override;
    bool hasPreviousFrame(const WindowSnapshot& window) const override;
    std::optional<EarlierFrame> previousFrame(const WindowSnapshot& window) const override;
    std::optional<QSizeF> dragRestoreSize(const WindowSnapshot& window) const override;
    void forgetWindow(const WindowSnapshot& window) override;
    void resetHistory() override;
    void updatePreferences(const WindowManagementPreferences& preferences) override;
    void requestAccessibilityPermission() override;

    const WindowManagementPreferences& preferences() const { return m_preferences; }
    bool isArranging() const { return m_isArranging; }

    // The frame `arrangement` gives a window now at `current`, on the display it overlaps most, with
    // the preferences' gap; whole points. None for `restore`, invalid preferences, an unusable frame
    // or display, a display move with one display, or `customRegion` without a selected region.
    static std::optional<QRectF> targetFrame(WindowArrangement arrangement, const QList<DisplayGeometry>& displays,
                                             const WindowManagementPreferences& preferences, const QRectF& current);

private:
    enum class Setting { position, size };
    struct Step {
        Setting setting;
        QRectF wanted;
    };
    struct SettleRun;
    struct LandingRun;

    // perform, with `frame` carrying the maximised state to ask for once the frame holds.
    void arrange(WindowArrangement action, const WindowSnapshot& window, const std::optional<SnapPlacement>& snap,
                 const std::optional<EarlierFrame>& frame, Cancelled cancelled, Done<WindowManagementResult> done);
    // The frame lies within one display's visible frame.
    bool liesOnADisplay(const QRectF& frame) const;

    // Writes one setting and waits until it holds on three reads in a row.
    void settle(const WindowSnapshot& window, Step step, Cancelled cancelled, Done<bool> done);
    void readSettled(const std::shared_ptr<SettleRun>& run);
    void runSteps(const WindowSnapshot& window, QList<Step> steps, Cancelled cancelled, Done<bool> done);
    // Asks for the whole frame at once and confirms it; writes it step by step when it did not land.
    // `readJustNow`: the caller read the window in this same turn, so it is not asked for again first.
    void applyFrame(const WindowSnapshot& window, const QRectF& target, Cancelled cancelled, Done<bool> done,
                    bool readJustNow = false);
    void readLanded(const std::shared_ptr<LandingRun>& run);
    // Puts the window back to `earlier`: its frame, then the maximised and full-screen states it had.
    void applyEarlier(const WindowSnapshot& window, const EarlierFrame& earlier, Cancelled cancelled, Done<bool> done,
                      bool readJustNow = false);
    // Asks for the maximised state, or full screen, and waits until the window shows it.
    void maximize(const WindowSnapshot& window, MaximizedAxes axes, Cancelled cancelled, Done<bool> done);
    void enterFullScreen(const WindowSnapshot& window, Cancelled cancelled, Done<bool> done);
    // Asks once with `ask`, then reads the window until `shows` holds, within the settle reads.
    void awaitState(const WindowSnapshot& window, std::function<bool(const platform::WindowDescription&)> shows,
                    std::function<bool()> ask, int reads, Cancelled cancelled, Done<bool> done);
    // Shrinks to fit, moves, sizes, moves again, then confirms the whole frame.
    void writeStepByStep(const WindowSnapshot& window, const QRectF& target, Cancelled cancelled, Done<bool> done);
    void confirmActivation(const WindowSnapshot& window, int test, Cancelled cancelled,
                           Done<WindowActivationResult> done);
    void after(std::chrono::milliseconds delay, std::function<void()> work);
    void forget(const WindowReference& reference);

    platform::WindowSystem& m_windows;
    platform::AccessibilityTrust& m_trust;
    const qint64 m_ownPid;
    Scheduler m_scheduler;

    QHash<WindowReference, EarlierFrame> m_previousFrames;
    QHash<WindowReference, CycleState> m_cycles;
    bool m_isArranging = false;
    int m_historyGeneration = 0;
    WindowManagementPreferences m_preferences;
};

} // namespace talvorn
