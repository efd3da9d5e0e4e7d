#pragma once

#include "TALVORN/island/controller/NotchDropTiles.h"
#include "TALVORN/kit/PageSheet.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3SectionItem.h"
#include "TALVORN/shell/mainwindow/InterfacePreferences.h"
#include "TALVORN/shell/notch/NotchExtrasCard.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace talvorn::platform {
class Defaults;
}

namespace talvorn {

class HapticSlider;
class InterfaceSettings;
class KitPicker;
class KitSwitch;
class KitText;
class NotchPermissionOption;
class PresenceChoice;
class V3DemoEmpty;
class V3OptionRow;
class V3SwitchTile;

// The Notch page of the main window: the island on or off, how it opens and how long the pointer rests
// first, what it shows, where it sits with more displays, and four sheets (live activities, extra
// pages, page order, drop tiles). It keeps nothing but which sheet is open: every option is read from
// the interface settings as the island derives it (an unset option shows its default) and written
// through them, so the island follows each change at once. Main thread only.
class NotchPageV2 final : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        InterfaceSettings& interface;
        // The guides' memory.
        platform::Defaults& defaults;
        // Opens the settings window on its General tab, where haptic feedback is set, from the page's
        // window; none does nothing.
        std::function<void(const QWidget* from)> openGeneralSettings = {};
        // Whether a connected screen has a notch; none: no screen has one (no Linux screen reports one).
        std::function<bool()> hasNotch = {};
        // Whether the volume and brightness keys could be taken from the desktop; none counts as yes.
        std::function<bool()> indicatorKeysTaken = {};
        // Whether the desktop's notifications can be watched; none counts as yes.
        std::function<bool()> notificationsWatched = {};
        // Whether the desktop tells its Do Not Disturb state; none counts as yes.
        std::function<bool()> doNotDisturbReadable = {};
        // The user's Shortcuts for the Extra Pages sheet; none when there is no such tool.
        NotchExtrasCard::ShortcutNames shortcuts = {};
        // What this machine has for the drop tiles, as the island reads it.
        NotchDropTileHost dropTileHost = {};
    };

    // What the "Wait before opening" slider stores for a position.
    static double roundedHoverDelay(double seconds);

    NotchPageV2(V3PageDestination destination, Dependencies dependencies, QWidget* parent = nullptr);

    static const QList<V3SectionItem>& sections();
    static const QList<PageSheet>& pageSheets();

    V3Page* page() const { return m_page; }
    KitText* introduction() const { return m_intro; }
    KitSwitch* stateSwitch() const { return m_stateSwitch; }
    QWidget* onCard() const { return m_onCard; }
    KitText* onLine() const { return m_onLine; }
    QWidget* noNotchLabel() const { return m_noNotch; }
    V3DemoEmpty* offState() const { return m_off; }
    QAbstractButton* turnOnButton() const { return m_turnOn; }
    PresenceChoice* hoverChoice() const { return m_hoverChoice; }
    PresenceChoice* clickChoice() const { return m_clickChoice; }
    QWidget* openingGrid() const { return m_openingGrid; }
    QWidget* hoverDelayCard() const { return m_delayCard; }
    HapticSlider* hoverDelaySlider() const { return m_delaySlider; }
    KitText* hoverDelayText() const { return m_delayText; }
    QWidget* showGrid() const { return m_showGrid; }
    // The eleven tiles of What it shows, in order.
    const QList<V3SwitchTile*>& showTiles() const { return m_tiles; }
    QWidget* optionsCard() const { return m_optionsCard; }
    V3OptionRow* replacesNotificationsRow() const { return m_replacesNotifications; }
    V3OptionRow* trashesDiskImagesRow() const { return m_trashesImages; }
    NotchPermissionOption* focusOption() const { return m_focus; }
    NotchPermissionOption* notificationsOption() const { return m_notifications; }
    V3OptionRow* hidesBannersRow() const { return m_hidesBanners; }
    NotchPermissionOption* indicatorKeysOption() const { return m_indicator; }
    KitPicker* screenPicker() const { return m_screen; }
    QAbstractButton* hapticSettingsButton() const { return m_hapticButton; }
    // The open sheet's content; none while no sheet is open.
    QWidget* sheetContent() const { return m_sheetContent; }

private:
    QWidget* buildState();
    QWidget* buildOpening();
    QWidget* buildShows();
    QWidget* buildOptions();
    QWidget* makeSheet(const PageSheet& sheet);
    void refresh();
    void refreshSheet();
    bool hasNotch() const;

    Dependencies m_deps;
    V3Page* m_page = nullptr;
    KitText* m_intro = nullptr;
    KitSwitch* m_stateSwitch = nullptr;
    QWidget* m_onCard = nullptr;
    KitText* m_onLine = nullptr;
    QWidget* m_noNotch = nullptr;
    V3DemoEmpty* m_off = nullptr;
    QAbstractButton* m_turnOn = nullptr;
    QWidget* m_openingGrid = nullptr;
    PresenceChoice* m_hoverChoice = nullptr;
    PresenceChoice* m_clickChoice = nullptr;
    QWidget* m_delayCard = nullptr;
    HapticSlider* m_delaySlider = nullptr;
    KitText* m_delayText = nullptr;
    QWidget* m_showGrid = nullptr;
    QList<V3SwitchTile*> m_tiles;
    QWidget* m_optionsCard = nullptr;
    V3OptionRow* m_replacesNotifications = nullptr;
    V3OptionRow* m_trashesImages = nullptr;
    NotchPermissionOption* m_focus = nullptr;
    NotchPermissionOption* m_notifications = nullptr;
    V3OptionRow* m_hidesBanners = nullptr;
    NotchPermissionOption* m_indicator = nullptr;
    KitPicker* m_screen = nullptr;
    QAbstractButton* m_hapticButton = nullptr;
    QPointer<QWidget> m_sheetContent;
    QPointer<QWidget> m_sheetCard;
    QString m_sheetID;
};

} // namespace talvorn
