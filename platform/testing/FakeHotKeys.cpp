/*
 * Simulates global hot keys and a keyboard hold with one shared State. The grab and hold objects
 * given to callers keep only weak references and an id, so they may outlive the FakeHotKeys that
 * made them and then do nothing. Destroying a grab frees its combination; releasing a hold gives
 * the keyboard back only if that hold is still the current one. Tests drive the callbacks through
 * press(), release(), typeHeld() and replaceWindowManager(), which run them synchronously.
 */
#include "platform/testing/FakeHotKeys.h"

#include "platform/hotkeys/HotKeyMessages.h"
#include "platform/hotkeys/HotKeysUnsupported.h"
#include "platform/hotkeys/VirtualKeyTable.h"

#include <algorithm>
#include <map>

namespace talvorn::platform {

struct FakeHotKeys::State {
    struct Grab {
        HotKeyCombination combination;
        std::function<void()> onPressed;
        std::function<void()> onReleased;
        // Whether the combination is down now; it pairs each release callback with an earlier
        // press.
        bool held = false;
    };

    bool supported = true;
    QList<HotKeyCombination> taken;
    QList<HotKeyCombination> requested;
    std::map<quint64, Grab> grabs;
    // Shared by grabs and holds and starting at 1, which leaves 0 free to mean that nobody holds
    // the keyboard.
    quint64 nextId = 1;
    bool keyboardTaken = false;
    // The hold that has the keyboard now, if any.
    std::function<void(const HoldKeyPress&)> holder;
    quint64 holderId = 0;
    std::chrono::milliseconds lastBound{0};
    std::function<void()> onManagerReplaced;

    // The pointer stays valid while other grabs come and go, as map nodes do not move, but not
    // once this grab itself is erased.
    Grab* find(HotKeyCombination combination) {
        const auto it = std::find_if(grabs.begin(), grabs.end(), [&](const auto& entry) {
            return entry.second.combination == combination;
        });
        return it == grabs.end() ? nullptr : &it->second;
    }
};

namespace {

class FakeHotKeyGrab final : public HotKeyGrab {
public:
    FakeHotKeyGrab(std::weak_ptr<FakeHotKeys::State> state, quint64 id)
        : m_state(std::move(state))
        , m_id(id) {}
    ~FakeHotKeyGrab() override {
        if (const auto state = m_state.lock())
            state->grabs.erase(m_id);
    }

private:
    std::weak_ptr<FakeHotKeys::State> m_state;
    quint64 m_id;
};

class FakeKeyboardHold final : public KeyboardHold {
public:
    FakeKeyboardHold(std::weak_ptr<FakeHotKeys::State> state, quint64 id)
        : m_state(std::move(state))
        , m_id(id) {}
    ~FakeKeyboardHold() override { release(); }
    void release() override {
        // A hold that was replaced must not end its successor: if hold 1 was followed by hold 2,
        // releasing 1 finds `holderId` 2 and changes nothing. The same check makes a second
        // release harmless.
        if (const auto state = m_state.lock(); state && state->holderId == m_id) {
            state->holder = nullptr;
            state->holderId = 0;
        }
    }
    bool isHeld() const override {
        const auto state = m_state.lock();
        return state && state->holderId == m_id;
    }

private:
    std::weak_ptr<FakeHotKeys::State> m_state;
    quint64 m_id;
};

} // namespace

std::unique_ptr<KeyboardHold> FakeHotKeys::holdKeyboard(std::function<void(const HoldKeyPress&)> onPressed,
                                                        std::chrono::milliseconds bound) {
    // Checked only when a hold is asked for; a hold already granted survives a later
    // setKeyboardTaken(true) or setSupported(false).
    if (!m_state->supported || m_state->keyboardTaken)
        return nullptr;
    // A second hold takes over from the first, as a second grab by one X client does.
    m_state->holderId = m_state->nextId++;
    m_state->holder = std::move(onPressed);
    // Recorded for lastHoldBound() only: no timer ends the hold when the bound passes. The value
    // remains after release.
    m_state->lastBound = bound;
    return std::make_unique<FakeKeyboardHold>(m_state, m_state->holderId);
}

void FakeHotKeys::setKeyboardTaken(bool taken) {
    m_state->keyboardTaken = taken;
}

bool FakeHotKeys::isKeyboardHeld() const {
    return m_state->holderId != 0;
}

std::chrono::milliseconds FakeHotKeys::lastHoldBound() const {
    return m_state->lastBound;
}

bool FakeHotKeys::typeHeld(const HoldKeyPress& key) {
    if (!m_state->holder)
        return false;
    // A copy, because the callback may release the hold, which clears the stored function while it
    // is running.
    const auto holder = m_state->holder;
    holder(key);
    return true;
}

FakeHotKeys::FakeHotKeys()
    : m_state(std::make_shared<State>()) {}

FakeHotKeys::~FakeHotKeys() = default;

bool FakeHotKeys::isSupported() const {
    return m_state->supported;
}

std::expected<std::unique_ptr<HotKeyGrab>, PlatformError>
FakeHotKeys::grab(HotKeyCombination combination, std::function<void()> onPressed,
                  std::function<void()> onReleased) {
    // Recorded before the checks, so requestedGrabs() includes refused attempts and repeats.
    m_state->requested.append(combination);
    if (!m_state->supported)
        return HotKeysUnsupported().grab(combination, {}, {});
    // Only the four lowest modifier bits are accepted: 5 (4 + 1) passes, while 17 (16 + 1) has a
    // bit outside 15 and is refused.
    if (combination.modifiers & ~quint32(15))
        return std::unexpected(HotKeyMessages::unknownModifiers(combination));
    if (!VirtualKeyTable::find(combination.keyCode))
        return std::unexpected(HotKeyMessages::unknownKey(combination));
    // Comes before the `taken` check, so a combination that is both grabbed here and marked taken
    // is reported as taken in this application.
    if (m_state->find(combination))
        return std::unexpected(HotKeyMessages::takenInThisApplication(combination));
    if (m_state->taken.contains(combination))
        return std::unexpected(HotKeyMessages::takenByAnotherApplication(combination));
    const quint64 id = m_state->nextId++;
    m_state->grabs.emplace(id, State::Grab{combination, std::move(onPressed), std::move(onReleased)});
    return std::make_unique<FakeHotKeyGrab>(m_state, id);
}

void FakeHotKeys::setSupported(bool supported) {
    m_state->supported = supported;
}

// Affects later grabs only; an existing grab of the combination stays and can still be pressed.
void FakeHotKeys::markTaken(HotKeyCombination combination) {
    if (!m_state->taken.contains(combination))
        m_state->taken.append(combination);
}

void FakeHotKeys::markFree(HotKeyCombination combination) {
    m_state->taken.removeAll(combination);
}

QList<HotKeyCombination> FakeHotKeys::requestedGrabs() const {
    return m_state->requested;
}

QList<HotKeyCombination> FakeHotKeys::grabbed() const {
    QList<HotKeyCombination> combinations;
    // The map is ordered by id, so the combinations come out in the order they were grabbed.
    for (const auto& [id, grab] : m_state->grabs)
        combinations.append(grab.combination);
    return combinations;
}

bool FakeHotKeys::isGrabbed(HotKeyCombination combination) const {
    return m_state->find(combination) != nullptr;
}

bool FakeHotKeys::press(HotKeyCombination combination) {
    State::Grab* grab = m_state->find(combination);
    if (!grab)
        return false;
    // A repeated press without a release counts as delivered but does not call the callback again.
    if (grab->held)
        return true;
    // Set before the callback so that isHeld() is already true inside it, and because `grab` may
    // dangle afterwards.
    grab->held = true;
    // A copy: the callback may destroy its own grab.
    if (const auto onPressed = grab->onPressed)
        onPressed();
    return true;
}

bool FakeHotKeys::release(HotKeyCombination combination) {
    State::Grab* grab = m_state->find(combination);
    // False also when the combination is grabbed but was not pressed, so a release callback cannot
    // run without a press.
    if (!grab || !grab->held)
        return false;
    grab->held = false;
    if (const auto onReleased = grab->onReleased)
        onReleased();
    return true;
}

bool FakeHotKeys::isHeld(HotKeyCombination combination) const {
    const State::Grab* grab = m_state->find(combination);
    return grab && grab->held;
}

void FakeHotKeys::setOnWindowManagerReplaced(std::function<void()> replaced) {
    m_state->onManagerReplaced = std::move(replaced);
}

void FakeHotKeys::replaceWindowManager() {
    // Only the callback runs; grabs, the hold and their held states stay as they are.
    if (const auto replaced = m_state->onManagerReplaced)
        replaced();
}

} // namespace talvorn::platform
