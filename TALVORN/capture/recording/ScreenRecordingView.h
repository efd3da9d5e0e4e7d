#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShortcut;
class QSpinBox;

namespace talvorn {

class RecordingRegionView;
class ScreenRecordingController;

// The Screen Recording page: access, the source and its region, cursor and sound, frame rate and time
// limit, the folder and file name, start, the running recording's time and size with its stop and
// discard, the saved file and the drafts folder. Every control calls one controller operation; what
// the page keeps of its own is the discard confirmation and the folder dialog. Updated in place
// whenever the controller publishes.
class ScreenRecordingView final : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        ScreenRecordingController& controller;
        // Asks for the output folder; a folder dialog when empty. Not called back when cancelled.
        std::function<void(std::function<void(QString folder)> chosen)> chooseFolder = {};
        // Asks "Discard This Recording?"; `discard` runs for "Stop and Discard". A message box when empty.
        std::function<void(std::function<void()> discard, std::function<void()> closed)> confirmDiscard = {};
        // Shows a saved recording in the file manager; the desktop opens its folder when empty.
        std::function<void(const QString& file)> reveal = {};
        // Opens the drafts folder; the desktop's opener when empty.
        std::function<void(const QUrl& folder)> openFolder = {};
        // Opens where screen-capture access is granted; without it the button is not offered.
        std::function<void()> openAccessSettings = {};
    };

    explicit ScreenRecordingView(Dependencies dependencies, QWidget* parent = nullptr);

    // Whether the discard confirmation is showing.
    bool confirmsDiscard() const { return m_confirmsDiscard; }
    void askToDiscard();
    // The region picker while it shows; null otherwise.
    RecordingRegionView* regionPicker() const { return m_regionPicker; }

private:
    void refresh();
    void refreshSources();
    void refreshRegion();
    void writeRegionField(int field, const QString& text);
    void checkDrafts();

    ScreenRecordingController& m_controller;
    Dependencies m_dependencies;
    bool m_confirmsDiscard = false;
    bool m_updating = false;
    std::optional<bool> m_watchedEnabled;
    QString m_shownSources;

    QWidget* m_lingering = nullptr;
    QWidget* m_offStatus = nullptr;
    QLabel* m_offStatusTitle = nullptr;
    QWidget* m_off = nullptr;
    QWidget* m_unsupported = nullptr;
    QWidget* m_main = nullptr;
    QLabel* m_message = nullptr;
    QGroupBox* m_review = nullptr;
    QLabel* m_reviewPath = nullptr;
    QWidget* m_recordingRow = nullptr;
    QLabel* m_elapsed = nullptr;
    QLabel* m_size = nullptr;
    QShortcut* m_stopShortcut = nullptr;
    QWidget* m_progressRow = nullptr;
    QLabel* m_progressTitle = nullptr;
    QPushButton* m_progressCancel = nullptr;
    QPushButton* m_progressDiscard = nullptr;
    QWidget* m_settings = nullptr;
    QPushButton* m_allowAccess = nullptr;
    QPushButton* m_openAccessSettings = nullptr;
    QPushButton* m_refreshSources = nullptr;
    QComboBox* m_source = nullptr;
    QWidget* m_regionSection = nullptr;
    QPushButton* m_entireDisplay = nullptr;
    QWidget* m_regionEditor = nullptr;
    RecordingRegionView* m_regionPicker = nullptr;
    QLineEdit* m_regionFields[4] = {};
    QCheckBox* m_cursor = nullptr;
    QCheckBox* m_systemAudio = nullptr;
    QCheckBox* m_microphone = nullptr;
    QLabel* m_systemAudioCaption = nullptr;
    QWidget* m_microphoneRow = nullptr;
    QPushButton* m_allowMicrophone = nullptr;
    QComboBox* m_frameRate = nullptr;
    QSpinBox* m_minutes = nullptr;
    QLabel* m_folder = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_start = nullptr;
    QGroupBox* m_saved = nullptr;
    QLabel* m_savedPath = nullptr;
    QGroupBox* m_drafts = nullptr;
    QLabel* m_draftsPath = nullptr;
};

} // namespace talvorn
