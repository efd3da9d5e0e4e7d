#pragma once

#include "platform/input/WheelDevices.h"

#include <QList>
#include <mutex>

namespace talvorn::platform {

// Scripted wheel mice: access can be missing, a takeover can be refused, and a test scrolls a mouse
// and reads what its copy sent on, and what was posted through it from other threads.
class FakeWheelDevices final : public WheelDevices {
public:
    std::optional<QString> accessProblem() const override {
        std::lock_guard lock(m_mutex);
        return m_accessProblem;
    }
    void setAccessProblem(std::optional<QString> problem) {
        std::lock_guard lock(m_mutex);
        m_accessProblem = std::move(problem);
    }
    // No mice to take over: filter() fails.
    void setNoMice(bool none) { m_noMice = none; }

    std::expected<std::unique_ptr<Filtering>, PlatformError> filter(Handlers handlers) override {
        if (const auto problem = accessProblem())
            return std::unexpected(PlatformError{*problem, PlatformError::Reason::refused});
        if (m_noMice)
            return std::unexpected(PlatformError{QStringLiteral("No mouse with a wheel is connected.")});
        {
            std::lock_guard lock(m_mutex);
            m_handlers = std::move(handlers);
            m_filtering = true;
            ++m_takeovers;
        }
        return std::make_unique<Taken>(*this);
    }

    bool filtering() const {
        std::lock_guard lock(m_mutex);
        return m_filtering;
    }
    int takeovers() const {
        std::lock_guard lock(m_mutex);
        return m_takeovers;
    }
    // The mouse reports wheel motion with these modifiers held: what its copy sends on, or nothing
    // when the wheel motion was held back. Without a takeover the motion passes as it is.
    std::optional<WheelMotion> scroll(const WheelMotion& motion, KeyModifiers held = {}) {
        Handlers handlers;
        {
            std::lock_guard lock(m_mutex);
            if (!m_filtering || !m_handlers.wheel)
                return motion;
            handlers = m_handlers;
        }
        return handlers.wheel(motion, held);
    }
    // The takeover ends by itself, as a stalled reader does.
    void end(const QString& message) {
        Handlers handlers;
        {
            std::lock_guard lock(m_mutex);
            handlers = m_handlers;
            m_filtering = false;
        }
        if (handlers.ended)
            handlers.ended(PlatformError{message});
    }
    QList<WheelMotion> posted() const {
        std::lock_guard lock(m_mutex);
        return m_posted;
    }
    void clearPosted() {
        std::lock_guard lock(m_mutex);
        m_posted.clear();
    }

private:
    class Taken final : public Filtering {
    public:
        explicit Taken(FakeWheelDevices& owner) : m_owner(owner) {}
        ~Taken() override {
            std::lock_guard lock(m_owner.m_mutex);
            m_owner.m_filtering = false;
            m_owner.m_handlers = {};
        }
        void post(const WheelMotion& motion) override {
            std::lock_guard lock(m_owner.m_mutex);
            m_owner.m_posted.append(motion);
        }
        int mouseCount() const override { return 1; }

    private:
        FakeWheelDevices& m_owner;
    };

    mutable std::mutex m_mutex;
    std::optional<QString> m_accessProblem;
    bool m_noMice = false;
    Handlers m_handlers;
    bool m_filtering = false;
    int m_takeovers = 0;
    QList<WheelMotion> m_posted;
};

} // namespace talvorn::platform
