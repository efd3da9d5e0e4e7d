#pragma once

#include "TALVORN/capture/library/CaptureKinds.h"
#include "TALVORN/capture/shooter/CaptureSelection.h"
#include "TALVORN/capture/shooter/FrozenScreen.h"
#include "platform/capture/ScreenCapture.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace talvorn {

// The surface the user picks on: the frozen screen, dimmed, with the dragged area, the window under the
// pointer or the display under it outlined and a one-line instruction. Coordinates are root pixels; the
// view stands at the displays' union, where Qt's coordinates are the root's (a scale of 1).
class CaptureOverlayView final : public QWidget {
    Q_OBJECT

public:
    CaptureOverlayView(CaptureTarget target, QImage frozen, QList<platform::ScreenCapture::Display> displays,
                       QList<platform::ScreenCapture::Window> windows, QWidget* parent = nullptr);

    // The instruction shown for a target, for a screenshot or for a recording.
    static QString instruction(CaptureTarget target, bool recording = false);
    // The pick is for a recording: the instruction, and the window's name a screen reader reads, say so.
    void setRecording(bool recording) {
        m_recording = recording;
        setWindowTitle(instruction(m_target, recording));
    }
    bool isRecording() const { return m_recording; }
    // The display that holds `point`, else the first.
    static std::optional<platform::ScreenCapture::Display>
    displayAt(const QList<platform::ScreenCapture::Display>& displays, const QPoint& point);
    // What the view shows beneath its dimming.
    FrozenScreen frozen() const { return {m_frozen, m_origin}; }

signals:
    void picked(const talvorn::CaptureSelection& selection);
    void cancelled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPoint toRoot(const QPoint& local) const { return local + m_origin; }
    std::optional<platform::ScreenCapture::Window> windowAt(const QPoint& root) const;

    CaptureTarget m_target;
    bool m_recording = false;
    QImage m_frozen;
    QList<platform::ScreenCapture::Display> m_displays;
    QList<platform::ScreenCapture::Window> m_windows;
    QPoint m_origin;
    std::optional<QPoint> m_anchor;
    QRect m_dragged;
    QPoint m_hover;
};

// Asks the user for a selection on the overlay. One selection at a time; main thread.
class CaptureOverlay final : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(std::optional<CaptureSelection>)>;

    explicit CaptureOverlay(platform::ScreenCapture& screen, QObject* parent = nullptr);
    ~CaptureOverlay() override;

    // A selection is on screen, or being prepared.
    bool isWaiting() const { return static_cast<bool>(m_done); }
    // Freezes the screen off the main thread, shows the overlay and calls `done` once with the pick, or
    // with nothing when the user cancels or the screen cannot be read. Windows of ours watched in
    // `offScreenFirst` (just hidden) are waited for, up to `limit`, until the server has taken them off
    // the screen, so that the frozen picture cannot hold them.
    void select(CaptureTarget target, Done done, platform::OffScreenWatches offScreenFirst = {},
                std::chrono::milliseconds limit = std::chrono::milliseconds(0));
    // The frozen screen the last pick was made on, handed over once; nothing after a cancel.
    std::optional<FrozenScreen> takePickedScreen() { return std::exchange(m_pickedScreen, std::nullopt); }
    // The overlay's leaving the screen after the last pick, watched from before it went, handed over
    // once: a shot of the live screen waits on it until what lay beneath is drawn again. Nothing after a
    // cancel, or when the session cannot tell.
    std::shared_ptr<platform::OffScreenWatch> takeLeaving() { return std::exchange(m_leaving, nullptr); }
    // Ends a waiting selection with nothing.
    void cancel();
    // The next selections are for a recording, until set back.
    void setRecording(bool recording) { m_recording = recording; }
    // The last committed area and its display, for capturing the same area again.
    const std::optional<CaptureSelection>& rememberedArea() const { return m_rememberedArea; }
    CaptureOverlayView* view() const { return m_view; }

private:
    void finish(std::optional<CaptureSelection> selection);

    platform::ScreenCapture& m_screen;
    Done m_done;
    QPointer<CaptureOverlayView> m_view;
    std::optional<CaptureSelection> m_rememberedArea;
    std::optional<FrozenScreen> m_pickedScreen;
    std::shared_ptr<platform::OffScreenWatch> m_leaving;
    quint64 m_generation = 0;
    bool m_recording = false;
};

} // namespace talvorn
