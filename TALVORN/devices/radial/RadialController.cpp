/*
 * Keeps the radial ring's settings, turns the chosen trigger into opening the ring, and turns a
 * chosen slice into actions. Settings changes funnel through one setter that stores them and, when
 * a trigger field differs, rebuilds the listeners. A trigger calls show(), which fills the ring
 * state and starts a pointer timer; from then on pointer ticks, keys and clicks light slices, move
 * between levels or close the ring through that same shared state. Nothing listens until
 * setListening(true), since the constructor only reads the record and connects the timers and
 * registry callbacks.
 */
#include "TALVORN/devices/radial/RadialController.h"

#include "TALVORN/devices/radial/RadialRingView.h"
#include "platform/defaults/Defaults.h"
#include "platform/hotkeys/HotKeys.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <algorithm>

namespace talvorn {

namespace {

using platform::InputEvent;

// The right-hand keys the session reports on their own. Left Ctrl is reported only as a held
// modifier and Fn never reaches the desktop.
std::optional<InputEvent::ModifierKey> physicalKey(RadialHoldKey key) {
    switch (key) {
    case RadialHoldKey::rightOption:
        return InputEvent::ModifierKey::rightAlt;
    case RadialHoldKey::rightControl:
        return InputEvent::ModifierKey::rightControl;
    case RadialHoldKey::rightCommand:
        return InputEvent::ModifierKey::rightSuper;
    case RadialHoldKey::leftControl:
    case RadialHoldKey::function:
        return std::nullopt;
    }
    // The switch lists each case without a default; this return serves a value outside the enum.
    return std::nullopt;
}

// The modifier the hold key itself sets, which does not count as "another modifier held".
platform::InputModifiers::Member ownModifier(InputEvent::ModifierKey key) {
    switch (key) {
    case InputEvent::ModifierKey::rightSuper:
        return platform::InputModifiers::super;
    case InputEvent::ModifierKey::rightControl:
        return platform::InputModifiers::control;
    case InputEvent::ModifierKey::rightAlt:
    case InputEvent::ModifierKey::none:
        break;
    }
    // The caller passes only keys from physicalKey(), so in practice this answers for Right Alt;
    // none shares the branch to give every input a defined result.
    return platform::InputModifiers::alt;
}

// Whether the stored bytes are no record, or their rings cannot be read whole: reading then fell back
// to defaults, and the first save would write over what the user had.
bool readingFellBack(const QByteArray& stored) {
    // Bytes that do not parse give a null document, which is not an object, so malformed text and
    // a bare array both count as unreadable.
    const QJsonDocument document = QJsonDocument::fromJson(stored);
    if (!document.isObject())
        return true;
    const QJsonObject object = document.object();
    // A record without rings of its own has none to lose, so it counts as readable.
    if (!object.contains(QStringLiteral("menus")))
        return false;
    const QJsonValue menus = object.value(QStringLiteral("menus"));
    if (!menus.isArray())
        return true;
    const QJsonArray rings = menus.toArray();
    // One ring that fails to parse is enough: with three stored rings and the second unreadable,
    // the whole record is kept aside. An empty array gives false.
    return std::any_of(rings.begin(), rings.end(),
                       [](const QJsonValue& ring) { return !RadialMenu::fromJson(ring).has_value(); });
}

// Prefers the screen under the point. A point in a gap between monitors has no screen, so the
// primary one is next, and the fixed rectangle keeps the centring arithmetic usable when there is
// no screen at all.
QRect primaryVisibleFrame(QPoint point) {
    if (QScreen* screen = QGuiApplication::screenAt(point))
        return screen->availableGeometry();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return QRect(0, 0, 1440, 900);
}

// Compares the settings applyTriggers() depends on. A field that starts to influence the triggers
// must be added here, or changing it will leave the old listener in place. Size and position are
// left out because show() reads them afresh at each opening.
bool sameTrigger(const RadialPreferences& a, const RadialPreferences& b) {
    return a.enabled == b.enabled && a.trigger == b.trigger && a.shortcut == b.shortcut && a.holdKey == b.holdKey &&
           a.mouseButton == b.mouseButton;
}

} // namespace

RadialController::RadialController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies)) {
    // A record that cannot be parsed leaves m_preferences at its defaults.
    if (const auto stored = m_deps.defaults.data(RadialPreferences::defaultsKey)) {
        if (auto read = RadialPreferences::fromJson(*stored))
            m_preferences = std::move(*read);
        // Checked even when the parse succeeded, because a record can be accepted while one of its
        // rings is not readable.
        m_storedRecordUnreadable = readingFellBack(*stored);
    } else if (m_deps.defaults.value(RadialPreferences::defaultsKey)) {
        // A value of another kind under the key is no record either.
        m_storedRecordUnreadable = true;
    }
    // show() calls this function without a null check, so it must be set here.
    if (!m_deps.visibleFrame)
        m_deps.visibleFrame = primaryVisibleFrame;
    m_holdTimer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early: the ring would open at 209 ms of a 220 ms hold.
    m_holdTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_holdTimer, &QTimer::timeout, this, [this] { show(true); });
    connect(&m_tracker, &QTimer::timeout, this, [this] {
        if (m_deps.input)
            track(m_deps.input->pointerLocation());
    });
    if (m_deps.registry) {
        // The callbacks hold a guarded pointer instead of `this`, so a call that comes after the
        // controller is destroyed does nothing.
        QPointer<RadialController> self(this);
        m_deps.registry->setOnShortcut([self](const QString&) {
            if (self)
                self->handleShortcutPressed();
        });
        m_deps.registry->setOnShortcutReleased([self](const QString&) {
            if (self)
                self->handleShortcutReleased();
        });
    }
}

RadialController::~RadialController() {
    if (m_deps.registry)
        m_deps.registry->unregisterAll();
    // The QPointer does not own the panel, so it is deleted by hand, while the members of the
    // controller it refers to still exist. Deleting null is harmless if no ring was ever drawn.
    delete m_panel.data();
}

bool RadialController::isHoldKeyAvailable(RadialHoldKey key) {
    return physicalKey(key).has_value();
}

// MARK: settings

void RadialController::setEnabled(bool enabled) {
    // Like the other setters, edits a copy, so that setPreferences() can compare old with new and
    // skip a change that changes nothing.
    RadialPreferences next = m_preferences;
    next.enabled = enabled;
    setPreferences(std::move(next));
}

void RadialController::setShortcut(const std::optional<KeyboardShortcut>& shortcut) {
    RadialPreferences next = m_preferences;
    next.shortcut = shortcut;
    setPreferences(std::move(next));
}

// Unlike setShortcut(), also makes the shortcut the active trigger. Clearing the shortcut leaves
// the trigger as it is, so no other trigger is switched on in its place.
void RadialController::assignShortcut(const std::optional<KeyboardShortcut>& shortcut) {
    RadialPreferences next = m_preferences;
    next.shortcut = shortcut;
    if (shortcut)
        next.trigger = RadialTrigger::shortcut;
    setPreferences(std::move(next));
}

// Several fields changed in one callback lead to one comparison, one save and one signal.
void RadialController::update(const std::function<void(RadialPreferences&)>& change) {
    RadialPreferences next = m_preferences;
    change(next);
    setPreferences(std::move(next));
}

void RadialController::keepUnreadableRecord() {
    if (!m_storedRecordUnreadable)
        return;
    // Cleared before the checks below, so that at most one save per run of the application tries
    // to make the copy.
    m_storedRecordUnreadable = false;
    // Only once: a recovery copy already kept is the user's older record and stays.
    if (m_deps.defaults.value(recoveryKey))
        return;
    // Reads the generic value rather than bytes, so a record of another type is preserved too.
    if (const auto stored = m_deps.defaults.value(RadialPreferences::defaultsKey))
        static_cast<void>(m_deps.defaults.setValue(recoveryKey, *stored));
}

// The single path for changing settings. The trigger comparison must come before the move, which
// overwrites the old values, and the unreadable record must be copied before setValue() replaces
// it under the same key.
void RadialController::setPreferences(RadialPreferences preferences) {
    if (preferences == m_preferences)
        return;
    const bool triggerChanged = !sameTrigger(preferences, m_preferences);
    m_preferences = std::move(preferences);
    emit preferencesChanged();
    keepUnreadableRecord();
    static_cast<void>(m_deps.defaults.setValue(RadialPreferences::defaultsKey, m_preferences.toJson()));
    if (!triggerChanged)
        return;
    applyTriggers();
    if (onShortcutConfigurationChanged)
        onShortcutConfigurationChanged();
}

// The map is empty unless the ring is enabled, the shortcut is the trigger and a shortcut is set.
// applyTriggers() looks up its result under the same "open" key.
QMap<QString, KeyboardShortcut> RadialController::shortcutAssignments() const {
    if (!m_preferences.enabled || m_preferences.trigger != RadialTrigger::shortcut || !m_preferences.shortcut)
        return {};
    return {{QStringLiteral("open"), *m_preferences.shortcut}};
}

void RadialController::applyShortcutContext(bool recording, bool conflict) {
    // A repeated call with the same flags is skipped, except while the state is a conflict: then
    // the registration is tried again, as the keys may have become free. The first call goes
    // through even with both flags false, because m_contextApplied is still false.
    if (m_contextApplied && recording == m_recording && conflict == m_conflict &&
        m_shortcutState != GlobalHotKeyRegistrationState::conflict)
        return;
    m_contextApplied = true;
    m_recording = recording;
    m_conflict = conflict;
    applyTriggers();
}

void RadialController::setListening(bool listening) {
    m_listening = listening;
    applyTriggers();
}

void RadialController::applyTriggers() {
    // Everything is torn down before anything is set up, so switching from a held key to a
    // shortcut cannot leave both active. Stopping the timer also drops a hold that was being
    // counted under the old settings.
    m_monitor.reset();
    m_holdTimer.stop();
    if (m_deps.registry)
        m_deps.registry->unregisterAll();
    GlobalHotKeyRegistrationState state = GlobalHotKeyRegistrationState::inactive;
    // Signals only a real change of state, so rebuilding the triggers with the same outcome is
    // silent.
    const auto publishState = [this](GlobalHotKeyRegistrationState next) {
        if (next == m_shortcutState)
            return;
        m_shortcutState = next;
        emit shortcutStateChanged();
    };
    // While a shortcut recorder is open anywhere, no trigger listens.
    if (!m_listening || !m_preferences.enabled || m_recording)
        return publishState(state);
    switch (m_preferences.trigger) {
    case RadialTrigger::holdKey: {
        // Leaving here keeps the monitor empty and the state inactive; the state describes only
        // the shortcut trigger.
        if (!m_deps.input || !physicalKey(m_preferences.holdKey))
            break;
        QPointer<RadialController> self(this);
        auto monitor = m_deps.input->monitor(
            platform::InputEventMask::of({InputEvent::Kind::keyDown, InputEvent::Kind::sideModifierChanged}),
            [self](const InputEvent& event) {
                if (self)
                    self->handleInput(event);
            });
        // A session that cannot watch keys keeps no monitor; the trigger then does not react.
        if (monitor)
            m_monitor = std::move(*monitor);
        break;
    }
    case RadialTrigger::shortcut:
        if (m_deps.registry) {
            const auto states = m_deps.registry->applyAssignments(shortcutAssignments());
            state = states.value(QStringLiteral("open"), GlobalHotKeyRegistrationState::inactive);
        }
        // A conflict reported from outside takes precedence over what the registry returned.
        if (m_conflict)
            state = GlobalHotKeyRegistrationState::conflict;
        break;
    case RadialTrigger::mouseButton: {
        if (!m_deps.input)
            break;
        QPointer<RadialController> self(this);
        // Watched, not taken: the application under the pointer still gets the click.
        auto monitor = m_deps.input->monitor(
            platform::InputEventMask::of({InputEvent::Kind::otherMouseDown, InputEvent::Kind::otherMouseUp}),
            [self](const InputEvent& event) {
                if (self)
                    self->handleMouseButton(event);
            });
        if (monitor)
            m_monitor = std::move(*monitor);
        break;
    }
    }
    publishState(state);
}

// MARK: triggers

void RadialController::handleInput(const InputEvent& event) {
    const auto key = physicalKey(m_preferences.holdKey);
    if (event.kind == InputEvent::Kind::keyDown) {
        // A hold key used as the modifier of a typed combination never opens the ring.
        m_holdTimer.stop();
        // Typing other keys leaves an open ring alone; Escape closes it.
        if (m_isShown && event.isEscape)
            hide();
        return;
    }
    if (event.kind != InputEvent::Kind::sideModifierChanged)
        return;
    // Pressing or releasing a different side modifier during the wait cancels the hold, since it
    // suggests a key combination.
    if (!key || event.modifierKey != *key) {
        m_holdTimer.stop();
        return;
    }
    if (!event.keyPressed) {
        // The chosen key itself went up: whatever its left-hand twin does, the hold is over.
        m_holdTimer.stop();
        // With no slice lit this passes none, and choose() then just closes the ring. The
        // m_holding test keeps a ring opened in another way from being chosen by this key.
        if (m_isShown && m_holding)
            choose(m_state.hovered);
        return;
    }
    // A repeated press report must not restart the countdown, or the ring could be put off again
    // and again.
    if (m_holdTimer.isActive() || m_isShown)
        return;
    platform::InputModifiers others = event.modifiers;
    // Removes the bit the hold key sets itself. Right Ctrl alone leaves 0 and starts the timer;
    // Right Ctrl with Shift leaves the Shift bit and does not. Modifiers share one bit for both
    // sides, so a held twin on the left is not noticed here.
    others.bits &= quint8(~ownModifier(*key));
    if (others.bits != 0)
        return;
    m_holdTimer.start(m_timing.holdDelay);
}

quint8 RadialController::xButtonOf(int mouseButton) {
    // The stored numbering counts the extra buttons from the middle one (2); X numbers the thumb
    // buttons after the wheel's four.
    switch (mouseButton) {
    case 2: return 2;
    case 3: return 8;
    case 4: return 9;
    case 5: return 10;
    case 6: return 11;
    // No mapped button is 0, so handleMouseButton() can treat it as no button.
    default: return 0;
    }
}

void RadialController::handleMouseButton(const InputEvent& event) {
    // The zero test comes first because an unmapped setting also gives 0 and would otherwise match
    // an event carrying button 0.
    if (event.button == 0 || event.button != xButtonOf(m_preferences.mouseButton))
        return;
    if (event.kind == InputEvent::Kind::otherMouseDown) {
        if (m_isShown)
            hide();
        else
            show(false);
        return;
    }
    // A short click leaves the ring open for a second click or the pointer, while a long press
    // works as press, aim and let go. With the default 300 ms, a release after 120 ms does nothing
    // and one after 500 ms chooses the lit slice. If the press closed the ring, m_isShown is
    // already false and the release is ignored.
    if (m_isShown && m_opened.isValid() && m_opened.elapsed() > m_timing.mouseReleaseChooses.count() &&
        m_state.hovered)
        choose(m_state.hovered);
}

// The shortcut toggles: a second press closes the ring without choosing.
void RadialController::handleShortcutPressed() {
    if (m_isShown)
        hide();
    else
        show(false);
}

void RadialController::handleShortcutReleased() {
    // Same rule as the mouse release, with its own limit: under the default 350 ms a tap leaves
    // the ring up, and with no slice lit a later release leaves it up too.
    if (m_isShown && m_opened.isValid() &&
        m_opened.elapsed() > m_timing.shortcutReleaseChooses.count() && m_state.hovered)
        choose(m_state.hovered);
}

// MARK: the ring

void RadialController::setMessage(std::optional<QString> message) {
    // Setting the same text again sends no signal. show() clears the message first, so a repeated
    // failure to open is announced each time.
    if (message == m_message)
        return;
    m_message = std::move(message);
    emit messageChanged();
}

// Fills the state, places the ring, then starts whatever drives it. The signals come last, so
// listeners see a complete state.
void RadialController::show(bool holding, const std::optional<RadialMenu>& menu) {
    if (m_isShown)
        return;
    setMessage(std::nullopt);
    const RadialMenu shown =
        menu ? *menu : m_preferences.menuForApp(m_deps.frontApplication ? m_deps.frontApplication() : std::nullopt);
    // An empty ring never opens; the message is the only result, and m_isShown stays false.
    if (shown.items.empty()) {
        setMessage(emptyMenuMessage);
        return;
    }
    m_state.items = shown.items;
    // hide() leaves the levels as they were, so a ring closed in a child level must be reset to
    // the top here.
    m_state.parents.clear();
    m_state.depth = 0;
    m_state.hovered.reset();
    ++m_state.openings;
    m_opened.start();
    m_dwell.reset();

    const double half = radialSizeRadius(m_preferences.size) + panelMargin;
    const QPointF pointer = m_deps.input ? m_deps.input->pointerLocation() : QPointF();
    const QRect frame = m_deps.visibleFrame(pointer.toPoint());
    // The condition reads as (atPointer || menu), so a preview opens at the pointer whatever the
    // setting. Otherwise the ring is centred on the screen that holds the pointer.
    QPointF centre = m_preferences.atPointer || menu ? pointer : QPointF(frame.center());
    // Keeps the whole panel, margin included, inside the usable area. With a frame from 0 to 1440
    // and a half of 200, the centre stays between 200 and 1240, so a pointer at 50 gives 200. In a
    // frame too narrow for both limits, the right one wins because min is applied last.
    centre.setX(std::min(frame.x() + frame.width() - half, std::max(centre.x(), frame.x() + half)));
    centre.setY(std::min(frame.y() + frame.height() - half, std::max(centre.y(), frame.y() + half)));
    m_ringCenter = centre;
    m_previewing = menu.has_value();
    m_isShown = true;
    m_holding = holding;

    if (m_deps.showsPanel) {
        ensurePanel();
        m_panel->present(m_ringCenter, half);
    }
    m_tracker.start(m_timing.trackerInterval);
    m_keyedAt.reset();
    // A ring opened by a held key is worked by the pointer while that key is down; one opened by the
    // shortcut or a click takes the keys too, for at most the bound and never after it closes.
    if (!holding && m_deps.keys) {
        QPointer<RadialController> self(this);
        m_keyboard = m_deps.keys->holdKeyboard(
            [self](const platform::HoldKeyPress& press) {
                // Combinations with Ctrl, Alt or Meta are ignored, while Shift with an arrow still
                // works the ring.
                if (self && !(press.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
                    self->key(press.key);
            },
            keyboardBound);
    }
    if (m_deps.input) {
        QPointer<RadialController> self(this);
        const bool watchClicks = !holding;
        // Separate from the trigger's monitor, so it can end with the ring while the trigger keeps
        // listening. It also lets Escape close a ring that does not hold the keyboard.
        auto monitor = m_deps.input->monitor(
            platform::InputEventMask::of(
                {InputEvent::Kind::keyDown, InputEvent::Kind::leftMouseDown, InputEvent::Kind::rightMouseDown}),
            [self, watchClicks](const InputEvent& event) {
                if (!self)
                    return;
                if (event.kind == InputEvent::Kind::keyDown) {
                    if (event.isEscape)
                        self->hide();
                    return;
                }
                // Clicks on the ring itself are the view's; a click anywhere else closes it.
                if (!watchClicks || !self->m_deps.input)
                    return;
                const QPointF at = self->m_deps.input->pointerLocation() - self->m_ringCenter;
                // Measures from the ring's centre to its drawn radius, without the panel margin.
                // With a radius of 150, a click at offset (120, 90) is exactly 150 away and keeps
                // the ring; one at (120, 100) is about 156 away and closes it.
                if (std::hypot(at.x(), at.y()) > radialSizeRadius(self->m_preferences.size))
                    self->hide();
            });
        if (monitor)
            m_shownMonitor = std::move(*monitor);
    }
    emit stateChanged();
    emit shownChanged();
}

void RadialController::ensurePanel() {
    if (m_panel)
        return;
    // Built at the first opening and reused, since hide() only hides it. The guarded pointer turns
    // null if the panel is destroyed elsewhere, and the next opening builds a new one.
    m_panel = new RadialPanel(*this, m_deps.overlay);
}

void RadialController::hide() {
    if (!m_isShown)
        return;
    // Cleared first, so a nested call to hide() returns at once. Dropping the monitor and the
    // keyboard hold below gives the input back as soon as the ring closes. m_previewing is left
    // alone because choose() reads it after hiding.
    m_isShown = false;
    m_tracker.stop();
    m_shownMonitor.reset();
    m_keyboard.reset();
    m_keyedAt.reset();
    if (m_panel)
        m_panel->hide();
    m_state.hovered.reset();
    emit stateChanged();
    emit shownChanged();
}

void RadialController::track(QPointF pointer) {
    if (!m_isShown)
        return;
    if (m_keyedAt) {
        // A resting pointer must not take the light back on the next tick, a few milliseconds
        // after an arrow key moved it.
        if (pointer == *m_keyedAt)
            return;
        m_keyedAt.reset();
    }
    const QPointF offset = pointer - m_ringCenter;
    const std::optional<int> index = radialSliceIndex(int(m_state.items.size()), offset.x(), offset.y(), deadZone);
    if (index == m_state.hovered) {
        // The pointer has stayed on one slice. Once that lasts longer than the dwell time (450 ms
        // by default), a slice with children opens them; one without children just stays lit. The
        // range test protects the index into the current items.
        if (m_dwell && m_dwell->second.elapsed() > m_timing.dwell.count() && m_dwell->first >= 0 &&
            m_dwell->first < int(m_state.items.size())) {
            const RadialItem& item = m_state.items[size_t(m_dwell->first)];
            if (item.children && !item.children->empty()) {
                // Copied rather than moved, so the outer level that descend() saves still has its
                // children when the user comes back and opens them again.
                auto children = *item.children;
                m_dwell.reset();
                descend(std::move(children));
            }
        }
        return;
    }
    // Moving to another slice starts a new dwell, so time spent on the previous one does not
    // count; moving off the slices ends it.
    m_state.hovered = index;
    if (index) {
        QElapsedTimer since;
        since.start();
        m_dwell = std::pair{*index, since};
    } else {
        m_dwell.reset();
    }
    emit stateChanged();
}

// True means the key belongs to the ring, even when it had nothing to do, such as an arrow in an
// empty ring.
bool RadialController::key(int qtKey) {
    if (!m_isShown)
        return false;
    const int count = int(m_state.items.size());
    switch (qtKey) {
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Up: {
        if (count == 0)
            return true;
        const int step = qtKey == Qt::Key_Right || qtKey == Qt::Key_Down ? 1 : -1;
        // Adding count keeps the left operand of % from going negative. With 6 slices, Left from 0
        // gives (0 - 1 + 6) % 6 = 5 and Right from 5 gives 0. With none lit, a forward key starts
        // at 0 and a backward key at the last slice.
        m_state.hovered = m_state.hovered ? (*m_state.hovered + step + count) % count : (step > 0 ? 0 : count - 1);
        // Ends the pointer's dwell, so a slice lit by key does not open its children without
        // Return, Enter or Space.
        m_dwell.reset();
        m_keyedAt = m_deps.input ? m_deps.input->pointerLocation() : QPointF();
        emit stateChanged();
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Tested here because choose() closes the ring when given none; Return with nothing lit
        // should leave it open.
        if (m_state.hovered)
            choose(m_state.hovered);
        return true;
    case Qt::Key_Backspace:
        // middle() would close the ring at the top level, so Backspace calls it only inside a
        // child level.
        if (!m_state.parents.empty())
            middle();
        return true;
    case Qt::Key_Escape:
        hide();
        return true;
    default:
        return false;
    }
}

void RadialController::choose(std::optional<int> index) {
    // No slice, or an index outside the current level, closes the ring and runs nothing.
    if (!index || *index < 0 || *index >= int(m_state.items.size()))
        return hide();
    // A copy, because its title and actions are used after hide() has sent signals whose receivers
    // may change the state.
    const RadialItem item = m_state.items[size_t(*index)];
    // A slice with children opens them, and its own actions are not run.
    if (item.children && !item.children->empty())
        return descend(*item.children);
    // The ring is closed, and the keyboard released, before the actions start.
    hide();
    if (m_previewing) {
        setMessage(QStringLiteral("“%1” would run here. Try It only shows the ring. Nothing ran.").arg(item.title));
        return;
    }
    runActions(item.actions);
}

// Takes the children by value, since they come from the level being replaced. The current items
// must be saved in parents before they are overwritten; clearing the lit slice matters because its
// index belongs to the old level.
void RadialController::descend(std::vector<RadialItem> children) {
    m_state.parents.push_back(std::move(m_state.items));
    m_state.items = std::move(children);
    ++m_state.depth;
    m_state.hovered.reset();
    m_dwell.reset();
    emit stateChanged();
}

void RadialController::back(std::vector<RadialItem> items) {
    m_state.items = std::move(items);
    // Lowers the depth but does not touch parents; middle() has already removed the entry, which
    // keeps the depth equal to the number of enclosing levels.
    m_state.depth = std::max(0, m_state.depth - 1);
    m_state.hovered.reset();
    m_dwell.reset();
    emit stateChanged();
}

void RadialController::middle() {
    if (m_state.parents.empty())
        return hide();
    // Moved out before pop_back() destroys the entry. From depth 2, this restores the depth 1
    // items and leaves one enclosing level.
    std::vector<RadialItem> outer = std::move(m_state.parents.back());
    m_state.parents.pop_back();
    back(std::move(outer));
}

void RadialController::runActions(const QList<RadialAction>& actions) {
    // Works on a copy of the steps, so replacing perform leaves the stored ones unchanged. The
    // command handler is looked up on the controller when a command runs, and a step or message
    // that arrives after the controller is gone is dropped.
    RadialActionSteps steps = m_deps.steps;
    QPointer<RadialController> self(this);
    steps.perform = [self](RadialCommand command) {
        if (self && self->perform)
            self->perform(command);
    };
    RadialActionRunner::run(actions, std::move(steps), m_timing.runner, [self](const QString& message) {
        if (self)
            self->setMessage(message);
    });
}

} // namespace talvorn
