#include "platform/testing/FakeSwitcherInput.h"

#include "platform/hotkeys/HotKeyMessages.h"

namespace talvorn::platform {

namespace {

class FakeShortcutGrab final : public HotKeyGrab {
public:
    FakeShortcutGrab(std::weak_ptr<std::map<quint64, std::pair<int, HotKeyCombination>>> grabs, quint64 key)
        : m_grabs(std::move(grabs))
        , m_key(key) {}
    ~FakeShortcutGrab() override {
        if (const auto grabs = m_grabs.lock())
            grabs->erase(m_key);
    }

private:
    std::weak_ptr<std::map<quint64, std::pair<int, HotKeyCombination>>> m_grabs;
    quint64 m_key;
};

} // namespace

FakeSwitcherInput::FakeSwitcherInput()
    : m_grabs(std::make_shared<std::map<quint64, std::pair<int, HotKeyCombination>>>()) {}

FakeSwitcherInput::~FakeSwitcherInput() = default;

std::expected<std::unique_ptr<HotKeyGrab>, PlatformError> FakeSwitcherInput::grabShortcut(int id,
                                                                                         HotKeyCombination combination) {
    if (!m_supported)
        return std::unexpected(PlatformError{QStringLiteral("The window switcher's shortcut needs an X11 session, "
                                                            "so it cannot be used here.")});
    HotKeyCombination shifted = combination;
    shifted.modifiers |= HotKeyCombination::shift;
    if (m_takenElsewhere.contains(combination) || m_takenElsewhere.contains(shifted))
        return std::unexpected(HotKeyMessages::takenByAnotherApplication(combination));
    for (const auto& [key, grab] : *m_grabs) {
        if (grab.second == combination)
            return std::unexpected(HotKeyMessages::takenInThisApplication(combination));
    }
    const quint64 key = m_nextKey++;
    m_grabs->emplace(key, std::make_pair(id, combination));
    return std::make_unique<FakeShortcutGrab>(m_grabs, key);
}

bool FakeSwitcherInput::holdKeyboard() {
    if (m_holding)
        return true;
    if (m_holdRefused)
        return false;
    m_holding = true;
    m_latch->holding = true;
    m_latch->releasedElsewhere = false;
    ++m_holdsTaken;
    return true;
}

void FakeSwitcherInput::releaseKeyboard() {
    m_holding = false;
    m_latch->holding = false;
}

std::function<void()> FakeSwitcherInput::emergencyRelease() const {
    return [latch = m_latch] {
        if (latch->holding.exchange(false))
            latch->releasedElsewhere = true;
    };
}

bool FakeSwitcherInput::pressShortcut(int id, bool backward, std::optional<quint32> modifiersAfterGrab) {
    const HotKeyCombination* combination = nullptr;
    for (const auto& [key, grab] : *m_grabs) {
        if (grab.first == id)
            combination = &grab.second;
    }
    if (!combination)
        return false;
    const quint32 wanted = combination->modifiers;
    const bool wasHolding = m_holding;
    if (!m_holding)
        holdKeyboard();
    m_modifiers = modifiersAfterGrab.value_or(wanted | (backward ? HotKeyCombination::shift : 0));
    if (const auto onShortcut = m_handlers.onShortcut)
        onShortcut(id, backward);
    if (!wasHolding && m_holding && (m_modifiers & wanted) != wanted) {
        if (const auto onModifiers = m_handlers.onModifiers)
            onModifiers(m_modifiers);
    }
    return true;
}

void FakeSwitcherInput::pressKey(const HeldKey& key) {
    if (!m_holding)
        return;
    if (m_latch->releasedElsewhere.exchange(false)) {
        m_holding = false;
        if (const auto onHoldLost = m_handlers.onHoldLost)
            onHoldLost();
        return;
    }
    if (const auto onKey = m_handlers.onKey)
        onKey(key);
}

void FakeSwitcherInput::changeModifiers(quint32 modifiers) {
    m_modifiers = modifiers;
    if (m_holding) {
        if (const auto onModifiers = m_handlers.onModifiers)
            onModifiers(modifiers);
    }
}

void FakeSwitcherInput::expireHold() {
    if (!m_holding)
        return;
    releaseKeyboard();
    if (const auto onHoldLost = m_handlers.onHoldLost)
        onHoldLost();
}

void FakeSwitcherInput::activateWindow(quint32 window) {
    if (const auto onActiveWindowChanged = m_handlers.onActiveWindowChanged)
        onActiveWindowChanged(window);
}

void FakeSwitcherInput::switchDesktop() {
    if (const auto onDesktopChanged = m_handlers.onDesktopChanged)
        onDesktopChanged();
}

QMap<int, HotKeyCombination> FakeSwitcherInput::grabs() const {
    QMap<int, HotKeyCombination> live;
    for (const auto& [key, grab] : *m_grabs)
        live.insert(grab.first, grab.second);
    return live;
}

} // namespace talvorn::platform
