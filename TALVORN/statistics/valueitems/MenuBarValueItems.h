#pragma once

#include "TALVORN/statistics/valueitems/MenuBarItemContent.h"
#include "TALVORN/statistics/valueitems/MenuBarLook.h"
#include "TALVORN/statistics/valueitems/MenuBarValueKind.h"
#include "platform/power/ContinuousClock.h"
#include "platform/statusitems/StatusItems.h"

#include <QDateTime>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace talvorn {

// The application's value items in the desktop's tray: one item per kind that is switched on and can
// show now, named "talvorn.value.<raw value>". Each shows a square picture of its look, the value as a
// label where the tray draws labels, and the spoken text as its tool tip. An item is redrawn only when
// what it draws changed; bursts of changes are folded into one refresh 80 ms after the last. A click
// opens the kind's panel; the item's menu offers "Hide <title>", which switches the kind off (trays
// have no way to drag an item out). Main thread only.
class MenuBarValueItems final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds debounce{80};
    // How often the keep-awake item's time left is read again while it is shown: it counts down by the
    // minute with nothing telling it so.
    static constexpr std::chrono::seconds keepAwakeTick{20};
    static constexpr int iconSide = 64;

    struct Dependencies {
        platform::StatusItems& statusItems;
        platform::ContinuousClock& clock;
        // The kind's switch in its owner's preferences, and whether its owner can feed it now.
        std::function<bool(MenuBarValueKind)> isShown;
        std::function<void(MenuBarValueKind, bool)> setShown;
        // The stored look of the kind, else its standard look.
        std::function<MenuBarLook(MenuBarValueKind)> look;
        // What the kind shows at the moment given.
        std::function<MenuBarItemContent(MenuBarValueKind, const QDateTime&)> content;
        // Whether the tray's panel is dark (the colour scheme, or the user's choice).
        std::function<bool()> darkPanel;
        // Opens the kind's panel near the point the tray names, or near the cursor without one.
        std::function<void(MenuBarValueKind, std::optional<QPoint>)> openPanel;
    };

    explicit MenuBarValueItems(Dependencies dependencies, QObject* parent = nullptr);
    ~MenuBarValueItems() override;

    // Any input of the items changed: refreshes once the changes have been quiet for the debounce.
    void changed();
    // Brings every item up to date now.
    void refresh();
    // Whether the keep-awake item's time left is being read again every keepAwakeTick.
    bool isTicking() const { return m_ticker.isActive(); }
    // Switches the kind off, as its menu's "Hide" does; the item goes at the refresh that follows.
    void hide(MenuBarValueKind kind);

    bool hasItem(MenuBarValueKind kind) const { return m_items.contains(kind); }
    // How many pictures were drawn since start: a refresh that changes nothing draws none.
    int redraws() const { return m_redraws; }
    // The context menu last opened on an item, while it exists.
    QMenu* contextMenu() const { return m_menu; }

    // The content reduced to what the style draws, so changes it does not draw compare equal.
    static MenuBarItemContent drawnContent(const MenuBarItemContent& content, MenuBarLook::Style style);
    // What assistive technologies read, and the item's tool tip.
    static QString accessibilityText(MenuBarValueKind kind, const MenuBarItemContent& content);
    // The widest value text a kind shows, fixed so a tray that sizes labels never resizes the item.
    static QString labelGuide(MenuBarValueKind kind);

private:
    // Whether any kind is switched on and offered.
    bool anyShown() const;
    struct Drawn {
        MenuBarItemContent content;
        MenuBarLook look;
        bool dark = false;
        friend bool operator==(const Drawn&, const Drawn&) = default;
    };

    bool shouldShow(MenuBarValueKind kind, const MenuBarLook& look, const MenuBarItemContent& content) const;
    platform::StatusItem& itemFor(MenuBarValueKind kind);
    void clicked(MenuBarValueKind kind, const platform::StatusItemClick& click);
    void openMenu(MenuBarValueKind kind, std::optional<QPoint> position);

    Dependencies m_dependencies;
    std::map<MenuBarValueKind, std::unique_ptr<platform::StatusItem>> m_items;
    std::map<MenuBarValueKind, Drawn> m_shown;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_pending;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_fired;
    QPointer<QMenu> m_menu;
    QTimer m_ticker;
    int m_redraws = 0;
};

} // namespace talvorn
