#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace talvorn {

class DisplayInventoryController;
class DisplayModeSwitcher;
class KitBorderedButton;
class KitText;
class SoftwareDimmingController;
class V2Button;
class V2Hero;
class V3Page;
class ExternalDisplayController;
class ExtraBrightnessController;
class KeepAwakeSessions;
class VirtualDisplayController;
class DisplayScreenCard;
class DisplayArrangementMap;

namespace platform {
class Defaults;
}

// The Displays page: the screens as arranged, one card per active screen with its size, refresh-rate
// and dimming choices, the keep-or-revert prompts of a pending mode change and dimming preview, and
// the quick actions. It changes nothing itself: every action is a controller's operation, and it
// redraws in place when they publish. Main thread.
class DisplaysPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::array<int, 5> levels{0, 20, 40, 60, 80};

    struct Dependencies {
        DisplayInventoryController& displays;
        DisplayModeSwitcher& modes;
        // Null without Keep Awake: the second quick action is then disabled.
        KeepAwakeSessions* awake;
        platform::Defaults& defaults;
        // Opens the desktop's display settings; null where the desktop has none we know.
        std::function<void()> openDisplaySettings;
        // Null where virtual displays cannot be made: the page then offers none.
        VirtualDisplayController* virtualDisplays = nullptr;
        // Null where monitors cannot be reached over DDC/CI: no monitor controls then.
        ExternalDisplayController* externalDisplays = nullptr;
        // Where to save the snapshot; an empty path when the user cancelled. Null: the save dialog.
        std::function<QString()> chooseExportPath = {};
        // Null where extra brightness was not made; its card shows only while a screen has headroom.
        ExtraBrightnessController* extraBrightness = nullptr;
    };

    explicit DisplaysPage(Dependencies dependencies, QWidget* parent = nullptr);
    ~DisplaysPage() override;

    V3Page* page() const { return m_page; }
    // Puts text on the X clipboard; true when the clipboard holds it afterwards.
    static bool copyToClipboard(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshCards();
    void refreshPrompts();
    void refreshActions();
    void exportSnapshot();
    void showInventoryMessage(const QString& text);

    Dependencies m_dependencies;
    SoftwareDimmingController& m_dimming;
    V3Page* m_page = nullptr;
    V2Hero* m_modePrompt = nullptr;
    V2Hero* m_dimPrompt = nullptr;
    KitBorderedButton* m_refresh = nullptr;
    DisplayArrangementMap* m_map = nullptr;
    KitText* m_mapCaption = nullptr;
    QWidget* m_mapCard = nullptr;
    KitText* m_empty = nullptr;
    QWidget* m_screensSection = nullptr;
    KitText* m_screensTitle = nullptr;
    QVBoxLayout* m_cards = nullptr;
    QHash<quint32, QPointer<DisplayScreenCard>> m_cardsByID;
    V2Button* m_keepAwake = nullptr;
    V2Button* m_clearAll = nullptr;
    KitText* m_modeMessage = nullptr;
    KitText* m_dimMessage = nullptr;
    KitText* m_inventoryMessage = nullptr;
    QString m_actionMessage;
};

} // namespace talvorn
