/*
 * Turns window calls into entries that tests read back from public containers, and passes
 * compositing changes on to watches. The containers are keyed by window address and keep their
 * entries when a window is destroyed. A watch puts its handler on the shared list when built and
 * takes it off when destroyed, so the fake must outlive its watches.
 */
#pragma once

#include "platform/overlay/OverlayWindowing.h"

#include <QHash>
#include <QSet>
#include <QWidget>

namespace talvorn::platform {

// Remembers the last input region and bounding shape of each window; tests switch the compositing
// manager on and off, which every live watch hears of.
class FakeOverlayWindowing final : public OverlayWindowing {
public:
    bool canShapeInput() const override { return true; }
    void setInputRegion(QWidget& window, const QList<QRect>& region) override { inputRegions[&window] = region; }
    void setBoundingShape(QWidget& window, const std::optional<QRegion>& shape) override {
        boundingShapes[&window] = shape;
    }
    void markAsNotification(QWidget& window) override { notifications.insert(&window); }
    bool isCompositing() const override { return compositing; }
    std::unique_ptr<Watch> watchCompositing(std::function<void(bool)> changed) override {
        auto watch = std::make_unique<FakeWatch>(this, std::move(changed));
        return watch;
    }

    void setCompositing(bool on) {
        compositing = on;
        for (const auto& handler : m_handlers)
            (*handler)(on);
    }

    bool compositing = true;
    QHash<const QWidget*, QList<QRect>> inputRegions;
    QSet<const QWidget*> notifications;
    // A missing entry means the shape was never set; an entry holding nullopt means nullopt was
    // passed.
    QHash<const QWidget*, std::optional<QRegion>> boundingShapes;

private:
    class FakeWatch final : public Watch {
    public:
        FakeWatch(FakeOverlayWindowing* owner, std::function<void(bool)> changed)
            : m_owner(owner)
            , m_changed(std::make_shared<std::function<void(bool)>>(std::move(changed))) {
            m_owner->m_handlers.push_back(m_changed);
        }
        // Two std::function objects cannot be compared, so the shared pointer identifies the
        // handler to erase; two watches with the same callback stay apart.
        ~FakeWatch() override { std::erase(m_owner->m_handlers, m_changed); }

    private:
        FakeOverlayWindowing* m_owner;
        std::shared_ptr<std::function<void(bool)>> m_changed;
    };
    std::vector<std::shared_ptr<std::function<void(bool)>>> m_handlers;
};

} // namespace talvorn::platform
