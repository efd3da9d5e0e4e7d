#pragma once

#include "platform/switcherinput/SwitcherInput.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <atomic>
#include <map>

namespace talvorn::platform {

// The switcher's input for tests: shortcuts grabbed in memory (or refused, for combinations the test
// says another program holds), and the user's presses, keys and modifier changes played by the test.
// A press of a grabbed shortcut holds the keyboard first, as the real backend does; emergencyRelease
// may be called from any thread.
class FakeSwitcherInput final : public SwitcherInput {
public:
    FakeSwitcherInput();
    ~FakeSwitcherInput() override;

    bool isSupported() const override { return m_supported; }
    void setHandlers(Handlers handlers) override { m_handlers = std::move(handlers); }
    std::expected<std::unique_ptr<HotKeyGrab>, PlatformError> grabShortcut(int id,
                                                                          HotKeyCombination combination) override;
    bool holdKeyboard() override;
    void releaseKeyboard() override;
    bool isHoldingKeyboard() const override { return m_holding; }
    quint32 heldModifiers() const override { return m_modifiers; }
    std::function<void()> emergencyRelease() const override;

    // Scripting.
    void setSupported(bool supported) { m_supported = supported; }
    // Another program holds this combination (with or without Shift).
    void takeElsewhere(HotKeyCombination combination) { m_takenElsewhere.append(combination); }
    // That program lets go of it.
    void freeElsewhere(HotKeyCombination combination) { m_takenElsewhere.removeAll(combination); }
    // The keyboard cannot be held (another client holds it).
    void setHoldRefused(bool refused) { m_holdRefused = refused; }
    // The user presses a grabbed shortcut with these modifiers down (Shift among them for backward);
    // false when no grab of that id is live. The modifiers read after taking the keyboard are
    // `modifiersAfterGrab` (a quick tap has them up already).
    bool pressShortcut(int id, bool backward, std::optional<quint32> modifiersAfterGrab = std::nullopt);
    void pressKey(const HeldKey& key);
    void changeModifiers(quint32 modifiers);
    // The hold's time limit passed.
    void expireHold();
    void activateWindow(quint32 window);
    void switchDesktop();

    // The live grabs: id → combination.
    QMap<int, HotKeyCombination> grabs() const;
    int holdsTaken() const { return m_holdsTaken; }

private:
    struct Latch {
        std::atomic<bool> holding{false};
        std::atomic<bool> releasedElsewhere{false};
    };

    Handlers m_handlers;
    bool m_supported = true;
    bool m_holdRefused = false;
    bool m_holding = false;
    quint32 m_modifiers = 0;
    int m_holdsTaken = 0;
    QList<HotKeyCombination> m_takenElsewhere;
    std::shared_ptr<std::map<quint64, std::pair<int, HotKeyCombination>>> m_grabs;
    quint64 m_nextKey = 1;
    std::shared_ptr<Latch> m_latch = std::make_shared<Latch>();
};

} // namespace talvorn::platform
