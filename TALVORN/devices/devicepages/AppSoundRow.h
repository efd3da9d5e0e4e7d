#pragma once

#include "TALVORN/devices/audio/AudioAppActivity.h"

#include <QWidget>
#include <optional>

class QAbstractButton;
class QLabel;

namespace talvorn {

class AppVolumeMixer;
class HapticSlider;
class KitText;

// One application of "Sound by app": its name and what it does now, and while per-app volume is on
// a mute button, a slider from 0 to 200 % and the percentage. A drag changes only the row until it
// ends; then the level goes to the mixer.
class AppSoundRow final : public QWidget {
    Q_OBJECT
public:
    AppSoundRow(AudioAppActivity app, AppVolumeMixer& mixer, QWidget* parent = nullptr);

    const AudioAppActivity& app() const { return m_app; }
    // Shows the application's state now (the row's identity, its bundle id, stays).
    void setApp(const AudioAppActivity& app);
    // Redraws the level, the status line and the controls from the mixer.
    void refresh();
    // Redraws how loud the application plays now (the mixer's meter); nothing while it has none.
    void showLoudness();
    // The loudness bar: hidden while the application has no meter.
    QWidget* loudnessBar() const { return m_loudness; }
    // The share of the bar a peak fills: -60 dB empty to 0 dB full, as people hear loudness.
    static double barFraction(float peak);

    QAbstractButton* muteButton() const;
    HapticSlider* slider() const { return m_slider; }
    KitText* percentText() const { return m_percent; }
    KitText* statusText() const { return m_status; }
    // The shown value as a whole percentage, halves away from zero.
    static int percent(double level);

private:
    void paintIcons();

    AudioAppActivity m_app;
    AppVolumeMixer& m_mixer;
    std::optional<double> m_draft;
    QLabel* m_icon = nullptr;
    KitText* m_name = nullptr;
    QLabel* m_playingIcon = nullptr;
    KitText* m_playing = nullptr;
    QLabel* m_micIcon = nullptr;
    KitText* m_mic = nullptr;
    KitText* m_status = nullptr;
    QWidget* m_loudness = nullptr;
    QWidget* m_controls = nullptr;
    QAbstractButton* m_mute = nullptr;
    HapticSlider* m_slider = nullptr;
    KitText* m_percent = nullptr;
};

} // namespace talvorn
