#include "platform/x11/ForeignWindowDestruction.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <xcb/xcb.h>

namespace talvorn::platform {

// Qt selects StructureNotify on its top-level windows, so their DestroyNotify reaches Qt's connection
// and, before Qt drops it, the application's native event filters.
struct ForeignWindowDestruction::Filter final : QAbstractNativeEventFilter {
    explicit Filter(std::function<void(WId)> handler)
        : destroyed(std::move(handler)) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || !message)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) != XCB_DESTROY_NOTIFY)
            return false;
        const auto* notify = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        // Only the window's own notification: a parent selecting SubstructureNotify hears of it too.
        if (notify->event == notify->window && destroyed)
            destroyed(WId(notify->window));
        return false;
    }

    std::function<void(WId)> destroyed;
};

ForeignWindowDestruction::ForeignWindowDestruction(std::function<void(WId window)> destroyed) {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    m_filter = std::make_unique<Filter>(std::move(destroyed));
    qGuiApp->installNativeEventFilter(m_filter.get());
}

ForeignWindowDestruction::~ForeignWindowDestruction() {
    if (m_filter && qGuiApp)
        qGuiApp->removeNativeEventFilter(m_filter.get());
}

} // namespace talvorn::platform
