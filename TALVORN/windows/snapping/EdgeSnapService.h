#pragma once

#include "TALVORN/vocabulary/DisplayGeometry.h"
#include "TALVORN/vocabulary/WindowManagementPreferences.h"
#include "TALVORN/windows/core/WindowSnapshot.h"
#include "TALVORN/windows/snapping/EdgeSnapDestination.h"
#include "TALVORN/windows/snapping/EdgeSnapManaging.h"
#include "TALVORN/windows/snapping/EdgeSnapZone.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace talvorn::platform {
class GlobalInput;
class InputMonitor;
class WindowSystem;
struct InputEvent;
} // namespace talvorn::platform

namespace talvorn {

class TrackpadHaptics;

// Arranging another application's window by dragging it: near an edge or corner of a display the
// pointer selects a zone, a translucent preview shows the frame the window would take, holding still
// walks through the zone's other sizes, and releasing the button hands the snap to `onSnap`. The only
// change it makes to a window on its own is giving an arranged window that was dragged away its
// earlier size back. One per process; main thread.
//
// On X11 the window manager moves the window during the drag: the service follows the pointer through
// the session's global input and reads the window's frame, at most 30 times a second. The window
// manager also owns the window's size until it lets go of the drag (openbox puts the size the drag
// began with back at the release), so the earlier size is given once the drag has ended.
class EdgeSnapService final : public QObject, public EdgeSnapManaging {
public:
    using DragAwayHandler = std::function<std::optional<QSizeF>(const WindowSnapshot& window)>;
    using SizeRestoredHandler = std::function<void(const WindowSnapshot& window)>;

    static constexpr double cornerReach = 80;
    static constexpr double readSpacing = 1.0 / 30.0;
    static constexpr int stillReadsLimit = 13;
    // Reads in a row on which a size restore must show before the window's arranged frame is forgotten.
    static constexpr int restoreHeldReads = 3;
    // After a release the window's frame is read this often; the earlier size is asked for once the
    // release is this old and two reads in a row agree (the window manager has let go), and followed
    // for at most so many reads.
    static constexpr std::chrono::milliseconds releaseReadInterval{25};
    static constexpr std::chrono::milliseconds releaseGrace{100};
    static constexpr int releaseReadsLimit = 40;

    // `haptics` may be null; it taps when the previewed destination changes.
    EdgeSnapService(platform::WindowSystem& windows, platform::GlobalInput& input, qint64 ownProcessID,
                    TrackpadHaptics* haptics);
    EdgeSnapService(platform::WindowSystem& windows, platform::GlobalInput& input, qint64 ownProcessID,
                    TrackpadHaptics* haptics, std::chrono::milliseconds holdStill);
    ~EdgeSnapService() override;

    void setOnSnap(SnapHandler handler) override { m_onSnap = std::move(handler); }
    bool setMonitoring(bool on) override;
    void updatePreferences(const WindowManagementPreferences& preferences) override;
    // Asked when a drag begins: the size to give the window back, if any.
    void setOnDragAway(DragAwayHandler handler) { m_onDragAway = std::move(handler); }
    // Told once the window was read at the size given back. The window manager may carry out the
    // resize late or never; until this is called nothing is known to have changed.
    void setOnSizeRestored(SizeRestoredHandler handler) { m_onSizeRestored = std::move(handler); }

    // The zone of a display frame that `point` lies in, if any.
    static std::optional<EdgeSnapZone> zone(QPointF point, const QRectF& displayFrame,
                                            const WindowManagementPreferences& preferences);
    // The destination under `point` at size `step` of its zone: a saved region under the pointer when
    // snapping to them is on (the smallest wins), else the zone's arrangement on that display.
    static std::optional<EdgeSnapDestination> makeDestination(QPointF point,
                                                              const QList<DisplayGeometry>& displays,
                                                              int step,
                                                              const WindowManagementPreferences& preferences);
    // What the preview names a destination.
    static std::optional<QString> previewLabel(const EdgeSnapDestination& destination);

    const WindowManagementPreferences& preferences() const { return m_preferences; }
    bool isMonitoring() const { return m_monitor != nullptr; }
    bool hasSession() const { return m_session.has_value(); }
    bool isSnapping() const { return m_snapping; }
    const std::optional<EdgeSnapDestination>& destination() const { return m_destination; }
    QWidget* preview() const { return m_preview; }
    bool isPreviewVisible() const;
    // Whether a drag that ended is waiting to give its window the earlier size.
    bool isRestoringSize() const { return m_released.has_value(); }

    // Ends the drag being followed without a snap.
    void cancelSession();
    void handle(const platform::InputEvent& event);

private:
    struct DragSession {
        WindowSnapshot window;
        QList<DisplayGeometry> displays;
        // The frame a drag away owes the window: its earlier size, under the same share of the pointer.
        std::optional<QRectF> owed;
        // The window's resize steps (a terminal's character cell).
        QSize resizeIncrement{1, 1};
    };
    // A drag away that ended: the window gets the owed size once the window manager has let go.
    struct ReleasedDrag {
        WindowSnapshot window;
        QSizeF size;
        QSize resizeIncrement;
        // The pointer's share of the window's width at the release.
        double share = 0;
        QRectF lastRead;
        int reads = 0;
        std::optional<QRectF> asked;
        int heldReads = 0;
    };

    std::optional<DragSession> startSession(QPointF press) const;
    // The frame a drag that began at `press` owes the window, if any.
    std::optional<QRectF> owedFrame(const DragSession& session, QPointF press) const;
    void restoreAfterRelease(const DragSession& session);
    void readReleased();
    void dragRead();
    // A drag event dropped by the read spacing is read once the spacing has passed, so a drag that
    // stops right after it still shows where it stopped.
    void readLate();
    void confirmSnap();
    void clearDestination();
    void showDestination(const EdgeSnapDestination& destination);
    void restartHoldStill();
    void holdStillTick();
    std::optional<QRectF> frameOf(quint32 window) const;
    QList<DisplayGeometry> currentDisplays() const;

    platform::WindowSystem& m_windows;
    platform::GlobalInput& m_input;
    qint64 m_ownProcessID;
    TrackpadHaptics* m_haptics;
    SnapHandler m_onSnap;
    DragAwayHandler m_onDragAway;
    SizeRestoredHandler m_onSizeRestored;
    std::unique_ptr<platform::InputMonitor> m_monitor;
    std::optional<DragSession> m_session;
    std::optional<EdgeSnapDestination> m_destination;
    QPointer<QWidget> m_preview;
    bool m_snapping = false;
    std::shared_ptr<bool> m_snapAlive;
    double m_lastReadTime = 0;
    QTimer m_lateRead;
    std::optional<ReleasedDrag> m_released;
    QTimer m_releaseReads;
    std::optional<QPointF> m_pressPoint;
    int m_step = 0;
    QTimer m_rest;
    std::optional<EdgeSnapZone> m_restZone;
    std::optional<QPointF> m_restPoint;
    int m_stillSteps = 0;
    WindowManagementPreferences m_preferences;
};

} // namespace talvorn
