#pragma once

#include <QImage>
#include <QUuid>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace talvorn {

class CameraActionCard;
class CameraController;
class CameraViewLifetime;
class KitBorderedButton;
class KitLinkButton;
class KitSwitch;
class KitText;
class V2Button;
class V2Hero;
class V3Page;
class V3Section;
class EqualGrid;

namespace platform {
class Defaults;
}

// The Camera page: a live preview of the chosen camera with a light check, the cameras to choose
// from, and a photo taken from the live picture and saved as a new PNG in a folder the user picks.
// Nothing is recorded. It shows the camera controller's state and calls its operations; the preview
// it started stops when the page is left, its window closes or is minimised. Main thread.
class CameraPage final : public QWidget {
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::nanoseconds()>;

    struct Dependencies {
        CameraController& camera;
        platform::Defaults& defaults;
        // The continuous clock, for the light check's once-a-second pace.
        Clock now;
        // Shows a file selected in the file manager; null: no such button.
        std::function<void(const QString& path)> reveal = {};
        // The folder to save the photo in; empty when the user cancelled. Null: the folder dialog.
        std::function<QString()> chooseFolder = {};
        // TALVORN runs in Safe Mode (the module is off for that reason).
        bool safeMode = false;
        // The capture coordinator's camera bubble, for the "More with the camera" cards. Null members:
        // that card is left out; with neither toggle nor recording, so is the section.
        struct Capture {
            std::function<bool()> bubbleShown = {};
            std::function<void()> toggleBubble = {};
            // Screen recordings include the bubble from now on, and the Capture bar opens for video.
            std::function<void()> recordScreenWithYou = {};
            // Calls `changed` whenever the bubble comes or goes, for as long as `context` lives.
            std::function<void(QObject* context, std::function<void()> changed)> watchBubble = {};
        };
        Capture capture = {};
        // Opens the Camera module's own window with its preview section; null: no such button.
        std::function<void()> openPreviewWindow = {};
    };

    static constexpr double darkLimit = 0.22;
    static constexpr double brightLimit = 0.8;

    explicit CameraPage(Dependencies dependencies, QWidget* parent = nullptr);
    ~CameraPage() override;

    // The mean luminance of the picture's 8 × 8 reduction, 0 (black) to 1 (white); none for no picture.
    static std::optional<double> measureLight(const QImage& image);
    // The light chip's text for a level.
    static QString lightText(double level);
    // "This computer's camera", "Connected camera" and the like, with " · Live" for the running one,
    // else " · In use by another app" for one another application holds.
    static QString deviceDetail(const QString& name, const QString& model, bool live, bool inUseElsewhere = false);

    const QUuid& viewID() const { return m_viewID; }
    V3Page* page() const { return m_page; }
    std::optional<double> light() const { return m_light; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void refreshCameras();
    void refreshPhoto();
    void refreshSections();
    void refreshChips();
    void refreshCards();
    void frameChanged();
    void saveAsPNG();

    Dependencies m_deps;
    CameraController& m_camera;
    QUuid m_viewID = QUuid::createUuid();
    std::optional<double> m_light;
    std::optional<std::chrono::nanoseconds> m_lightCheckedAt;
    bool m_exportAfterFolder = false;
    QStringList m_shownCameras;

    V3Page* m_page = nullptr;
    V2Hero* m_offHero = nullptr;
    V2Hero* m_checkingHero = nullptr;
    V2Hero* m_accessHero = nullptr;
    V2Button* m_allow = nullptr;
    V3Section* m_previewSection = nullptr;
    QWidget* m_picture = nullptr;
    V2Hero* m_startingHero = nullptr;
    V2Hero* m_stoppedHero = nullptr;
    V2Button* m_listAgain = nullptr;
    // The chips; each one's text is the KitText named lightChip, busyChip or "effect:" and its title.
    QWidget* m_lightChip = nullptr;
    QWidget* m_busyChip = nullptr;
    QWidget* m_effectChips = nullptr;
    QStringList m_shownEffects;
    KitBorderedButton* m_openWindow = nullptr;
    V3Section* m_moreSection = nullptr;
    CameraActionCard* m_bubbleCard = nullptr;
    CameraActionCard* m_recordCard = nullptr;
    V2Button* m_start = nullptr;
    V2Button* m_takePhoto = nullptr;
    V2Button* m_stop = nullptr;
    KitSwitch* m_mirror = nullptr;
    V3Section* m_camerasSection = nullptr;
    KitBorderedButton* m_refresh = nullptr;
    QWidget* m_cameraGrid = nullptr;
    KitText* m_switchNote = nullptr;
    V3Section* m_photoSection = nullptr;
    QWidget* m_thumbnail = nullptr;
    V2Button* m_save = nullptr;
    V2Button* m_discard = nullptr;
    KitLinkButton* m_show = nullptr;
    KitText* m_message = nullptr;
};

} // namespace talvorn
