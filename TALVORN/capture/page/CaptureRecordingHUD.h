#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <chrono>
#include <functional>

class QLabel;

namespace talvorn {

class ScreenRecordingController;

// The heads-up bar at the top of the screen while a recording runs: a breathing red dot, the time it
// has run (or what it is doing), Stop, which saves it, and ✕, which throws it away on a second press
// within 3 seconds. It follows the recording controller's published state and places, times and
// ends nothing itself; the capture coordinator hosts and closes it. Main thread.
class CaptureRecordingHUD final : public QWidget {
    Q_OBJECT

public:
    using Scheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> work)>;

    static constexpr std::chrono::milliseconds confirmWindow{3000};
    static constexpr double dimmedOpacity = 0.35;
    static constexpr int breathMs = 800;

    // `recording` must outlive the HUD. `stop` stops and saves (the coordinator's stop, which flashes the
    // recorded frame first). `scheduler` waits (a single-shot timer when empty).
    CaptureRecordingHUD(ScreenRecordingController& recording, std::function<void()> stop, bool reduceMotion,
                        Scheduler scheduler = {}, QWidget* parent = nullptr);

    // What the HUD shows, for views and tests.
    QString elapsedText() const;
    bool confirmingDiscard() const { return m_confirmingDiscard; }
    double dotOpacity() const;
    QAbstractButton* stopButton() const { return m_stop; }
    QAbstractButton* discardButton() const { return m_discard; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    void discardPressed();
    void setConfirming(bool confirming);

    ScreenRecordingController& m_recording;
    std::function<void()> m_stopRecording;
    bool m_reduceMotion;
    Scheduler m_scheduler;
    bool m_confirmingDiscard = false;
    bool m_pulse = false;
    QWidget* m_dot = nullptr;
    QLabel* m_elapsed = nullptr;
    QAbstractButton* m_stop = nullptr;
    QAbstractButton* m_discard = nullptr;
    QVariantAnimation m_breath;
};

} // namespace talvorn
