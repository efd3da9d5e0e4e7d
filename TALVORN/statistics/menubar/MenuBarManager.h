#pragma once

#include "TALVORN/statistics/menubar/MenuBarClock.h"
#include "TALVORN/statistics/menubar/MenuBarManagerPreferences.h"
#include "platform/statusitems/HidingStatusBar.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {
class Defaults;
}

namespace talvorn {

// Icon hiding: the arrow, the divider and the optional outer divider, the application's own status
// items. Icons the user placed left of the divider hide when the divider grows long enough to push them
// off the screen, and come back when it shrinks to a thin line: on a click on the arrow, on resting the
// pointer on it, and for a while afterwards. Nothing of another application is read or changed. Where
// the desktop's bar cannot do this (every Linux tray), no item is made and `unsupportedReason` says why;
// the choices are still kept. Main thread only.
class MenuBarManager final : public QObject {
    Q_OBJECT

public:
    enum class State { hidden, shown, everything };

    static constexpr qreal dividerLength = 12;
    static constexpr qreal fallbackScreenWidth = 1440;
    static constexpr qreal listedLength = 10000;
    static constexpr std::chrono::milliseconds hoverWait{350};
    static constexpr std::chrono::milliseconds pointerCheck{1000};
    static inline const QString arrowName = QStringLiteral("talvorn.menubar.arrow");
    static inline const QString dividerName = QStringLiteral("talvorn.menubar.divider");
    static inline const QString outerDividerName = QStringLiteral("talvorn.menubar.alwaysHidden");

    struct Dependencies {
        platform::Defaults& defaults;
        platform::HidingStatusBar& bar;
        MenuBarClock& clock;
    };

    explicit MenuBarManager(Dependencies dependencies, QObject* parent = nullptr);
    ~MenuBarManager() override;

    const MenuBarManagerPreferences& preferences() const { return m_preferences; }
    State state() const { return m_state; }
    std::optional<QString> unsupportedReason() const { return m_bar.unsupportedReason(); }
    bool hasItems() const { return m_arrow != nullptr; }
    bool isRehidePending() const { return m_rehide.has_value(); }

    void setEnabled(bool on);
    void update(const std::function<void(MenuBarManagerPreferences&)>& change);
    // The arrow's click; `alternate` for an option-click or a right-click.
    void arrowClicked(bool alternate);

    // The hiding length for the screens now.
    qreal hiddenLength() const;
    // The lengths by state, for the item shown when `showsDividers` is as given.
    static qreal lengthFor(State state, bool outer, qreal hidden, bool showsDividers);
    static qreal hiddenLengthFor(std::optional<qreal> screenWidth, bool listed);

signals:
    void preferencesChanged();
    void stateChanged();

private:
    void rebuild(bool showing);
    void apply();
    void reveal(bool everything);
    void setState(State state);
    void cancelRehide();
    void waitForPointer();
    void pointerEntered();
    void pointerExited();

    platform::Defaults& m_defaults;
    platform::HidingStatusBar& m_bar;
    MenuBarClock& m_clock;
    MenuBarManagerPreferences m_preferences;
    State m_state = State::hidden;
    std::unique_ptr<platform::HidingStatusItem> m_arrow;
    std::unique_ptr<platform::HidingStatusItem> m_divider;
    std::unique_ptr<platform::HidingStatusItem> m_outerDivider;
    std::optional<MenuBarClock::Handle> m_rehide;
    std::optional<MenuBarClock::Handle> m_hover;
    bool m_tracksHover = false;
};

} // namespace talvorn
