#pragma once

#include "TALVORN/kit/V3SectionItem.h"

#include <QList>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QVBoxLayout;

namespace talvorn::platform {
class Defaults;
class Pasteboard;
} // namespace talvorn::platform

namespace talvorn {

class AppSoundSection;
class AppVolumeMixer;
class AudioDeviceController;
class EqualGrid;
class KitText;
class MediaControlsController;
class V2Empty;
class V2PickRow;
class V3Page;

// The Sound page: where sound plays and which microphone records, each device one click from being
// the default. It keeps nothing of its own: every row is drawn from the controller's last read and
// its rows are rebuilt in place when the controller publishes.
class SoundPage final : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        AudioDeviceController& audio;
        platform::Defaults& defaults;
        // Where "Copy Device Details" writes; none leaves the item out.
        platform::Pasteboard* pasteboard = nullptr;
        // Tells the application a shortcut recorder started or ended recording.
        std::function<void(bool)> setShortcutRecording;
        // Null: no media card.
        MediaControlsController* media = nullptr;
        // Null: no "Sound by app" section.
        AppVolumeMixer* appVolume = nullptr;
        // Opens the Audio Devices window (the device table and the routes); none leaves its button out.
        std::function<void()> openDevices = {};
    };

    explicit SoundPage(Dependencies dependencies, QWidget* parent = nullptr);
    ~SoundPage() override;

    V3Page* page() const { return m_page; }
    // The rows of the output and input grids, in the read's order.
    QList<V2PickRow*> outputRows() const { return m_outputRows; }
    QList<V2PickRow*> inputRows() const { return m_inputRows; }
    // The microphone card's round mute button.
    QAbstractButton* muteButton() const { return m_muteButton; }
    // Opens the "Automatic Switching & All Devices" sheet, as the output section's button does.
    void openSwitching();
    // Opens the "Microphone Mute" sheet (the shortcuts, a hold, a failed restore).
    void openMicrophoneOptions();
    AppSoundSection* appSound() const { return m_appSound; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void fillGrid(EqualGrid* grid, QList<V2PickRow*>& rows, bool input);
    void refreshMicrophone();
    void refreshPlaying();

    Dependencies m_dependencies;
    V3Page* m_page = nullptr;
    V2Empty* m_looking = nullptr;
    V2Empty* m_unavailable = nullptr;
    QWidget* m_outputGrid = nullptr;
    QWidget* m_inputGrid = nullptr;
    QList<V2PickRow*> m_outputRows;
    QList<V2PickRow*> m_inputRows;
    KitText* m_footer = nullptr;
    KitText* m_serverGone = nullptr;
    QAbstractButton* m_muteButton = nullptr;
    KitText* m_microphoneTitle = nullptr;
    KitText* m_microphoneSubtitle = nullptr;
    KitText* m_microphoneIssue = nullptr;
    QAbstractButton* m_microphoneRefresh = nullptr;
    QWidget* m_shortcutLine = nullptr;
    AppSoundSection* m_appSound = nullptr;
    QWidget* m_playingSection = nullptr;
    QList<V3SectionItem> m_baseSections;
    bool m_watchingApps = false;
};

} // namespace talvorn
