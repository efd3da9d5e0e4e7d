/*
 * Keeps display brightness by name in a hash that a mutex guards, so levels can be written on a
 * worker while a test looks on. setReading puts in what level() answers next and by default tells
 * the watches; setLevel writes to the same hash and logs the write, but tells no watch. The list
 * of watches holds plain pointers that each watch removes when it is destroyed, so this object
 * must outlive the watches it handed out.
 */
#pragma once

#include "platform/backlight/Backlight.h"

#include <QHash>
#include <QList>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace talvorn::platform {

// Backlights in memory: tests set the built-in one and its level, and announce changes as the kernel
// would (or don't, for a change nobody was told of).
class FakeBacklight final : public Backlight {
public:
    std::optional<QString> builtIn() const override { return m_builtIn; }
    std::expected<double, PlatformError> level(const QString& name) const override {
        const std::lock_guard lock(m_mutex);
        const auto found = m_levels.find(name);
        // Fails both for a name that was never set and for one whose reading was set to none.
        if (found == m_levels.end() || !*found)
            return std::unexpected(PlatformError{QStringLiteral("The display's brightness can't be read.")});
        return **found;
    }
    std::unique_ptr<Watch> watch(std::function<void(const QString& name)> changed) override {
        if (!m_canWatch)
            return nullptr;
        auto watch = std::make_unique<FakeWatch>(this, std::move(changed));
        m_watches.push_back(watch.get());
        return watch;
    }

    std::expected<void, PlatformError> setLevel(const QString& name, double level) override {
        const std::lock_guard lock(m_mutex);
        // A refused write leaves the log and the level as they were.
        if (!writable)
            return std::unexpected(PlatformError{QStringLiteral("The display's brightness can't be changed.")});
        m_written.append({name, level});
        m_levels[name] = level;
        return {};
    }
    std::optional<bool> automaticBrightness() const override { return automatic; }

    void setBuiltIn(std::optional<QString> name) { m_builtIn = std::move(name); }
    // As the kernel reads it now; none: reading it fails.
    void setReading(const QString& name, std::optional<double> level, bool announce = true) {
        {
            // The lock ends before the watches are told: a handler that calls level() would
            // otherwise deadlock on this non-recursive mutex.
            const std::lock_guard lock(m_mutex);
            m_levels[name] = level;
        }
        if (!announce)
            return;
        // Walks a copy, since a handler that opens a watch changes m_watches and could invalidate
        // the loop's iterators.
        for (FakeWatch* watch : std::vector<FakeWatch*>(m_watches))
            watch->changed(name);
    }
    void setCanWatch(bool can) { m_canWatch = can; }
    int watches() const { return int(m_watches.size()); }

private:
    struct FakeWatch final : Watch {
        FakeWatch(FakeBacklight* owner, std::function<void(const QString&)> changed)
            : owner(owner)
            , changed(std::move(changed)) {}
        ~FakeWatch() override { std::erase(owner->m_watches, this); }
        FakeBacklight* owner;
        std::function<void(const QString&)> changed;
    };

public:
    // Every level set, in order; level() answers the newest. Levels are set on a worker.
    QList<std::pair<QString, double>> written() const {
        const std::lock_guard lock(m_mutex);
        return m_written;
    }
    std::atomic<bool> writable = true;
    std::optional<bool> automatic;

private:
    mutable std::mutex m_mutex;
    QList<std::pair<QString, double>> m_written;
    std::optional<QString> m_builtIn;
    QHash<QString, std::optional<double>> m_levels;
    bool m_canWatch = true;
    std::vector<FakeWatch*> m_watches;
};

} // namespace talvorn::platform
