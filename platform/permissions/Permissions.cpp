#include "platform/permissions/Permissions.h"

#include <QObject>

namespace talvorn::platform {

Permissions::~Permissions() = default;

void Permissions::onChanged(QObject* context, ChangeHandler handler) {
    if (!context || !handler)
        return;
    m_listeners.push_back({QPointer<QObject>(context), std::move(handler)});
}

void Permissions::notifyChanged(SystemPermission permission) {
    std::erase_if(m_listeners, [](const Listener& listener) { return listener.context.isNull(); });
    // A handler may add listeners (or destroy a context) while we walk: walk a copy.
    const std::vector<Listener> listeners = m_listeners;
    for (const Listener& listener : listeners) {
        if (!listener.context.isNull())
            listener.handler(permission);
    }
}

} // namespace talvorn::platform
