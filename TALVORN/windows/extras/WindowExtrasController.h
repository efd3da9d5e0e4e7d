#pragma once

#include "TALVORN/vocabulary/WindowArrangement.h"
#include "TALVORN/windows/core/WindowSnapshot.h"
#include "TALVORN/windows/extras/TuckEdge.h"
#include "TALVORN/windows/extras/WindowExtrasPreferences.h"
#include "TALVORN/windows/extras/WindowPaletteChoice.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {
class Defaults;
class GlobalInput;
class InputMonitor;
class WindowSystem;
struct InputEvent;
} // namespace talvorn::platform

namespace talvorn {

class WindowSlide;

// The two extras for other applications' windows: the layout palette on a window's title bar, and
// windows tucked off the left or right edge of their screen that slide back when the pointer pushes
// against that edge. One per process, created at the start-up step "Window Extras"; main thread.
//
// Windows are the window system's client ids, which on X11 are the windows themselves. Geometry is in
// root-window pixels. Tucked windows are also written to the settings (window, process and frame from
// before), so that a window left parked at an edge by a crash is put back at the next launch.
class WindowExtrasController final : public QObject {
    Q_OBJECT
public:
    struct TuckedWindow {
        QUuid id;
        quint32 window = 0;
        qint64 processID = 0;
        QString appName;
        QString title;
        TuckEdge edge = TuckEdge::left;
        // The screen's full width and usable height, within which the window is tucked.
        QRect area;
        QRect original;
        QRect shown;
        QRect hidden;
        bool revealed = false;
        // Monotonic seconds since the pointer left the revealed window.
        std::optional<double> awaySince;

        friend bool operator==(const TuckedWindow&, const TuckedWindow&) = default;
    };

    struct Timing {
        std::chrono::milliseconds tick{100};
        std::chrono::milliseconds slideStep{12};
        std::chrono::milliseconds restWait{320};
        // How long a tuck waits after its slide before it reads where the window ended up: on X11 the
        // window manager carries out the moves after the requests, not during them.
        std::chrono::milliseconds settle{150};
        double paletteAway = 0.35;
        double revealedAway = 0.5;
        double hitTestSpacing = 0.09;
    };
    // Monotonic seconds.
    using Clock = std::function<double()>;
    using Arrange = std::function<void(WindowArrangement arrangement, const WindowSnapshot& window)>;
    using IsAvailable = std::function<bool()>;

    static constexpr int mostTucked = 12;
    static constexpr const char* tuckedKey = "talvorn.windowExtras.tucked";
    // The band at the top of a window's frame that stands for its title bar: X11 offers no way to
    // find the window manager's zoom button, so the palette opens from the title bar as a whole.
    static constexpr int titleBarHeight = 32;

    WindowExtrasController(platform::Defaults& defaults, platform::WindowSystem& windows,
                           platform::GlobalInput& input, qint64 ownProcessID);
    WindowExtrasController(platform::Defaults& defaults, platform::WindowSystem& windows,
                           platform::GlobalInput& input, qint64 ownProcessID, Timing timing, Clock clock);
    ~WindowExtrasController() override;

    const WindowExtrasPreferences& preferences() const { return m_preferences; }
    const QList<TuckedWindow>& tucked() const { return m_tucked; }
    const std::optional<QString>& message() const { return m_message; }
    platform::Defaults& defaults() const { return m_defaults; }

    // Publishes a new record as it stands; storing it is the settings section's work.
    void publishPreferences(const WindowExtrasPreferences& preferences);

    // Set by the application model: applies a palette layout; whether window controls may act now.
    void setArrange(Arrange arrange) { m_arrange = std::move(arrange); }
    void setIsAvailable(IsAvailable isAvailable) { m_isAvailable = std::move(isAvailable); }

    // Tucking. Each ends with `tucked` and `message` published; `done` runs afterwards.
    void tuckFocusedWindow(TuckEdge edge, std::function<void()> done = {});
    void tuckWindow(const WindowSnapshot& window, TuckEdge edge, std::function<void()> done = {});
    void tuckElement(quint32 window, qint64 processID, TuckEdge edge, std::function<void()> done = {});
    void bringBack(const TuckedWindow& window, std::function<void()> done = {});
    void bringAllBack(std::function<void()> done = {});
    // Every tucked window back at its frame from before, at once; running slides stop.
    void restoreAllInstantly();

    // The palette's monitor follows greenButtonPalette; an open palette closes when it goes off.
    void refreshMonitor();
    bool isMonitoring() const { return m_monitor != nullptr; }
    bool isTickerRunning() const { return m_ticker.isActive(); }
    bool isBusy() const { return m_busy; }
    int ticks() const { return m_ticks; }

    // The palette.
    QWidget* palette() const { return m_palette; }
    bool isRestWaitPending() const { return m_hoverTask.isActive(); }
    void handleEvent(const platform::InputEvent& event);
    void showPalette(quint32 window, const QRect& button);
    void closePalette();
    void choose(const WindowPaletteChoice& choice);
    void perform(const WindowPaletteChoice& choice, quint32 window);
    // The title-bar band of the top-most listed window of another application under `point`.
    std::optional<std::pair<quint32, QRect>> titleBarAt(QPointF point) const;
    std::optional<WindowSnapshot> windowSnapshot(quint32 window) const;
    // Where a palette of `size` opens under `button`, kept 4 points inside the visible area of the
    // screen holding the button's centre.
    static QPoint paletteOrigin(const QRect& button, const QSize& size,
                                const QList<std::pair<QRect, QRect>>& screens);

    // Geometry of tucking.
    static bool anotherDisplayOnSide(TuckEdge edge, const QList<QRect>& screens, const QRect& chosen);
    static QRect shownFrame(TuckEdge edge, const QRect& window, const QRect& area);

    void tick();

Q_SIGNALS:
    void preferencesChanged();
    void tuckedChanged();
    void messageChanged();

private:
    void readStoredPreferences();
    void setMessage(std::optional<QString> message);
    void publishTucked();
    void startTicker();
    void tickTucked(QPointF pointer, bool pressed);
    void tickPalette(QPointF pointer);
    void reveal(int index);
    void hideAgain(int index);
    void slide(quint32 window, QPointF start, QPointF end, std::function<void()> done);
    void cancelRestWait();
    void restoreLeftoversFromLastRun();
    bool isAvailable() const;
    std::optional<QRect> windowFrame(quint32 window) const;
    QList<std::pair<QRect, QRect>> screenRects() const;

    platform::Defaults& m_defaults;
    platform::WindowSystem& m_windows;
    platform::GlobalInput& m_input;
    qint64 m_ownProcessID;
    Timing m_timing;
    Clock m_clock;

    WindowExtrasPreferences m_preferences;
    QList<TuckedWindow> m_tucked;
    std::optional<QString> m_message;
    Arrange m_arrange;
    IsAvailable m_isAvailable;
    std::unique_ptr<platform::InputMonitor> m_monitor;
    QTimer m_ticker;
    double m_lastHitTest = 0;
    QTimer m_hoverTask;
    std::optional<std::pair<quint32, QRect>> m_restTarget;
    QPointer<QWidget> m_palette;
    std::optional<std::pair<quint32, QRect>> m_paletteTarget;
    std::optional<double> m_paletteAwaySince;
    bool m_busy = false;
    int m_ticks = 0;
    QList<QPointer<WindowSlide>> m_slides;
};

} // namespace talvorn
