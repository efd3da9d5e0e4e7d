/*
 * Shows and hides tray icons through the lengths of its own divider items. Changes of settings go
 * through update(), which stores them and then either makes the items anew in rebuild() or only
 * adjusts them in apply(). Clicks and hovering lead to reveal(), whose timer ends in
 * waitForPointer(), which hides the icons again. These paths share m_state, and it has to be set
 * before apply(), which derives images and lengths from it.
 */
#include "TALVORN/statistics/menubar/MenuBarManager.h"

#include "platform/defaults/Defaults.h"

#include <QFont>
#include <QPointer>
#include <cmath>

namespace talvorn {

namespace {

// Without dividers there is no glyph, and lengthFor() then makes a thin divider 0 long to match.
std::optional<platform::HidingItemImage> lineGlyph(bool showsDividers) {
    if (!showsDividers)
        return std::nullopt;
    return platform::HidingItemImage{QStringLiteral("poweron"), 11, QFont::Light};
}

} // namespace

MenuBarManager::MenuBarManager(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_defaults(dependencies.defaults), m_bar(dependencies.bar), m_clock(dependencies.clock) {
    // Nothing is written back at load: a damaged record stays until the next change replaces it.
    if (const std::optional<QByteArray> stored = m_defaults.data(QString::fromLatin1(MenuBarManagerPreferences::key)))
        m_preferences = MenuBarManagerPreferences::fromJson(*stored);
    // m_state already starts as hidden, so this first build does not emit stateChanged().
    rebuild(false);
    const QPointer<MenuBarManager> self(this);
    m_bar.setScreensChanged([self] {
        if (self)
            self->apply();
    });
}

MenuBarManager::~MenuBarManager() {
    // The bar and the clock are held by reference, so the callbacks left with them are withdrawn
    // before this object goes.
    m_bar.setScreensChanged({});
    cancelRehide();
    if (m_hover)
        m_clock.cancel(*m_hover);
}

void MenuBarManager::setEnabled(bool on) {
    update([on](MenuBarManagerPreferences& preferences) { preferences.enabled = on; });
}

// The change works on a copy, so one that alters nothing is neither stored nor announced.
void MenuBarManager::update(const std::function<void(MenuBarManagerPreferences&)>& change) {
    MenuBarManagerPreferences next = m_preferences;
    change(next);
    if (next == m_preferences)
        return;
    // These three decide which items exist and which handlers the arrow has. A new
    // hideAfterSeconds goes to apply() instead: a wait already running keeps its length, and the
    // next reveal() uses the new one.
    const bool rebuilds = next.enabled != m_preferences.enabled || next.alwaysHidden != m_preferences.alwaysHidden ||
                          next.showOnHover != m_preferences.showOnHover;
    m_preferences = next;
    emit preferencesChanged();
    (void)m_defaults.setValue(QString::fromLatin1(MenuBarManagerPreferences::key), m_preferences.toJson());
    if (rebuilds)
        rebuild(m_preferences.enabled);
    else
        apply();
}

// Drops the items and both timers first, so that turning the feature off ends here with nothing
// left running.
void MenuBarManager::rebuild(bool showing) {
    m_arrow.reset();
    m_divider.reset();
    m_outerDivider.reset();
    if (m_hover) {
        m_clock.cancel(*m_hover);
        m_hover.reset();
    }
    m_tracksHover = false;
    cancelRehide();
    if (!m_preferences.enabled)
        return;
    m_arrow = m_bar.makeItem({arrowName, QStringLiteral("Show or hide tray icons"), std::nullopt, true});
    if (!m_arrow)
        return;
    const QPointer<MenuBarManager> self(this);
    m_arrow->onClick = [self](bool alternate) {
        if (self)
            self->arrowClicked(alternate);
    };
    m_divider = m_bar.makeItem({dividerName, QStringLiteral("Hidden icons start here"), dividerLength, false});
    if (m_preferences.alwaysHidden)
        m_outerDivider =
            m_bar.makeItem({outerDividerName, QStringLiteral("Always hidden icons start here"), dividerLength, false});
    if (m_preferences.showOnHover) {
        m_tracksHover = true;
        m_arrow->onPointerEntered = [self] {
            if (self)
                self->pointerEntered();
        };
        m_arrow->onPointerExited = [self] {
            if (self)
                self->pointerExited();
        };
    }
    // This does not go through reveal(), so no wait is started: after a change of settings the
    // icons stay shown until a click or a later reveal().
    setState(showing ? State::shown : State::hidden);
    apply();
}

// An unknown width counts as 1440, which gives 633.6 and so 634; a screen narrower than 800 is
// treated as 800 and gives 352.
qreal MenuBarManager::hiddenLengthFor(std::optional<qreal> screenWidth, bool listed) {
    if (listed)
        return listedLength;
    const qreal width = screenWidth.value_or(fallbackScreenWidth);
    // std::round takes halves away from zero.
    return std::round(std::max<qreal>(800, width) * 0.44);
}

qreal MenuBarManager::hiddenLength() const {
    return hiddenLengthFor(m_bar.screenWidth(m_arrow.get()), m_arrow && m_bar.listsItemWindow(m_arrow.get()));
}

// In the shown state the two dividers differ: the inner one is thin while the outer one keeps the
// hiding length, so the always hidden icons stay away.
qreal MenuBarManager::lengthFor(State state, bool outer, qreal hidden, bool showsDividers) {
    const qreal thin = showsDividers ? dividerLength : 0;
    switch (state) {
    case State::hidden:
        return hidden;
    case State::shown:
        return outer ? hidden : thin;
    case State::everything:
        return thin;
    }
    return hidden;
}

void MenuBarManager::apply() {
    if (m_arrow)
        m_arrow->setImage(platform::HidingItemImage{
            m_state == State::hidden ? QStringLiteral("chevron.left") : QStringLiteral("chevron.right"), 12, QFont::DemiBold});
    const std::optional<platform::HidingItemImage> glyph = lineGlyph(m_preferences.showsDividers);
    const qreal hidden = hiddenLength();
    if (m_divider) {
        m_divider->setImage(m_state != State::hidden ? glyph : std::nullopt);
        m_divider->setAlpha(0.45);
        m_divider->setLength(lengthFor(m_state, false, hidden, m_preferences.showsDividers));
    }
    if (m_outerDivider) {
        m_outerDivider->setImage(m_state == State::everything ? glyph : std::nullopt);
        m_outerDivider->setAlpha(0.3);
        m_outerDivider->setLength(lengthFor(m_state, true, hidden, m_preferences.showsDividers));
    }
}

// An alternate click on shown icons goes on to everything. If nothing is set to be always hidden,
// reveal() stays at shown and only starts the wait again.
void MenuBarManager::arrowClicked(bool alternate) {
    switch (m_state) {
    case State::hidden:
        reveal(alternate);
        return;
    case State::shown:
        if (alternate) {
            reveal(true);
            return;
        }
        break;
    case State::everything:
        break;
    }
    cancelRehide();
    setState(State::hidden);
    apply();
}

void MenuBarManager::reveal(bool everything) {
    setState(everything && m_preferences.alwaysHidden ? State::everything : State::shown);
    apply();
    // An earlier wait is dropped even when hideAgain is off, so it cannot hide what was just
    // revealed.
    cancelRehide();
    if (!m_preferences.hideAgain)
        return;
    const QPointer<MenuBarManager> self(this);
    m_rehide = m_clock.after(std::chrono::seconds(m_preferences.hideAfterSeconds), [self] {
        if (self)
            self->waitForPointer();
    });
}

// The icons never hide under a pointer that rests in the menu bar: checked again every second.
void MenuBarManager::waitForPointer() {
    // With the screen's top at 0 and a bar 24 thick, a pointer above 26 postpones the hiding.
    // Without a screen frame the icons hide at once.
    const std::optional<QRectF> screen = m_bar.mainScreenFrame();
    if (screen && m_bar.pointer().y() < screen->top() + m_bar.barThickness() + 2) {
        const QPointer<MenuBarManager> self(this);
        m_rehide = m_clock.after(pointerCheck, [self] {
            if (self)
                self->waitForPointer();
        });
        return;
    }
    // This timer has already fired, so its handle is cleared rather than cancelled, and
    // isRehidePending() turns false.
    m_rehide.reset();
    setState(State::hidden);
    apply();
}

// Entering again restarts the 350 ms wait, so a pointer that merely passes over the arrow reveals
// nothing.
void MenuBarManager::pointerEntered() {
    if (m_hover)
        m_clock.cancel(*m_hover);
    const QPointer<MenuBarManager> self(this);
    m_hover = m_clock.after(hoverWait, [self] {
        if (!self)
            return;
        self->m_hover.reset();
        self->reveal(false);
    });
}

// Withdraws only a reveal still waiting; icons already shown are left to the rehide timer.
void MenuBarManager::pointerExited() {
    if (m_hover) {
        m_clock.cancel(*m_hover);
        m_hover.reset();
    }
}

void MenuBarManager::setState(State state) {
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

void MenuBarManager::cancelRehide() {
    if (m_rehide) {
        m_clock.cancel(*m_rehide);
        m_rehide.reset();
    }
}

} // namespace talvorn
