#pragma once

#include <QUuid>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QCheckBox;

namespace talvorn {

class CameraController;
class CameraPicture;
class KitPicker;
class KitText;
class KitTextField;
class V2Button;
class V2Empty;

// The Camera module's own section: camera access, the camera picker, the live preview with its start,
// stop and mirror controls, and the snapshot with a folder, a file name and its export. It registers
// itself with the controller while it is on screen, starts previews under its own identity, and stops
// only a preview that it started, when it leaves the screen or its window closes or is minimised. It
// holds no state but that identity: everything shown is the controller's. Main thread.
class CameraPreviewView final : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        CameraController& controller;
        // Shows a file selected in the file manager; null: no such buttons.
        std::function<void(const QString& path)> reveal = {};
        // The export folder; empty when the user cancelled. Null: the folder dialog.
        std::function<QString()> chooseFolder = {};
    };

    static constexpr const char* closingNote =
        "Preview and snapshots use up to 1280 × 720 pixels, with up to 15 preview frames per second. No "
        "microphone, video recording, or automatic saving. Snapshots stay in memory until Clear, module Off, "
        "or Quit; export a PNG to keep one. Device changes require a new manual start.";

    explicit CameraPreviewView(Dependencies dependencies, QWidget* parent = nullptr);
    ~CameraPreviewView() override;

    const QUuid& viewID() const { return m_viewID; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void refreshPicker();
    void frameChanged();
    void chooseDestination();

    Dependencies m_deps;
    CameraController& m_camera;
    QUuid m_viewID = QUuid::createUuid();
    QStringList m_pickerIDs;

    QWidget* m_off = nullptr;
    QWidget* m_on = nullptr;
    QWidget* m_offReleasing = nullptr;
    QWidget* m_offSaving = nullptr;
    V2Button* m_refresh = nullptr;
    QProgressBar* m_checking = nullptr;
    KitText* m_access = nullptr;
    QWidget* m_accessRow = nullptr;
    V2Button* m_request = nullptr;
    KitText* m_deniedHint = nullptr;
    QWidget* m_pickerRow = nullptr;
    KitPicker* m_picker = nullptr;
    QLabel* m_deviceLine = nullptr;
    V2Button* m_start = nullptr;
    V2Button* m_stop = nullptr;
    QCheckBox* m_mirror = nullptr;
    KitText* m_phase = nullptr;
    CameraPicture* m_live = nullptr;
    V2Empty* m_waiting = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_releasing = nullptr;
    V2Button* m_take = nullptr;
    V2Button* m_clear = nullptr;
    QProgressBar* m_saving = nullptr;
    QWidget* m_snapshot = nullptr;
    KitText* m_headline = nullptr;
    CameraPicture* m_snapshotPicture = nullptr;
    V2Button* m_chooseDestination = nullptr;
    QLabel* m_destination = nullptr;
    KitTextField* m_name = nullptr;
    V2Button* m_export = nullptr;
    KitText* m_nameProblem = nullptr;
    QWidget* m_outputRow = nullptr;
    QLabel* m_exported = nullptr;
    V2Button* m_showExported = nullptr;
    QWidget* m_cleanupRow = nullptr;
    QLabel* m_cleanup = nullptr;
    V2Button* m_showUnfinished = nullptr;
};

} // namespace talvorn
