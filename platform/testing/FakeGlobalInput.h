#pragma once

#include "platform/input/GlobalInput.h"

#include <QList>
#include <memory>
#include <vector>

namespace talvorn::platform {

// Scripted global input: tests move the pointer, hold buttons and modifiers, and send events to every
// live monitor that asked for their kind. setMonitoring(false) makes the session refuse monitors.
class FakeGlobalInput final : public GlobalInput {
public:
    bool canMonitor() const override { return m_canMonitor; }
    std::expected<std::unique_ptr<InputMonitor>, PlatformError> monitor(InputEventMask mask,
                                                                        Handler handler) override {
        if (!m_canMonitor)
            return std::unexpected(PlatformError{QStringLiteral("No monitors in this fake session.")});
        auto entry = std::make_shared<Entry>(Entry{mask, std::move(handler)});
        m_entries.push_back(entry);
        return std::make_unique<Registration>(this, entry);
    }
    QPointF pointerLocation() const override { return m_pointer; }
    bool isMouseButtonPressed() const override { return m_pressed; }
    InputModifiers modifiers() const override { return m_modifiers; }

    // An event of `kind` at `timestamp` seconds on the server's clock, the rest as it comes.
    static InputEvent event(InputEvent::Kind kind, double timestamp) {
        InputEvent made;
        made.kind = kind;
        made.timestamp = timestamp;
        return made;
    }

    void setCanMonitor(bool can) { m_canMonitor = can; }
    void setPointer(QPointF pointer) { m_pointer = pointer; }
    void setPressed(bool pressed) { m_pressed = pressed; }
    void setModifiers(InputModifiers modifiers) { m_modifiers = modifiers; }
    int liveMonitors() const { return int(m_entries.size()); }

    // Delivers to every monitor whose mask holds the kind; the event's modifiers become the held ones.
    void send(InputEvent event) {
        m_modifiers = event.modifiers;
        const auto entries = m_entries;
        for (const auto& entry : entries) {
            if (entry->mask.contains(event.kind) && entry->handler)
                entry->handler(event);
        }
    }

private:
    struct Entry {
        InputEventMask mask;
        Handler handler;
    };
    class Registration final : public InputMonitor {
    public:
        Registration(FakeGlobalInput* owner, std::shared_ptr<Entry> entry)
            : m_owner(owner)
            , m_entry(std::move(entry)) {}
        ~Registration() override { std::erase(m_owner->m_entries, m_entry); }

    private:
        FakeGlobalInput* m_owner;
        std::shared_ptr<Entry> m_entry;
    };

    bool m_canMonitor = true;
    QPointF m_pointer;
    bool m_pressed = false;
    InputModifiers m_modifiers;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

} // namespace talvorn::platform
