#include "platform/appearance/Appearance.h"

#include <QObject>
#include <algorithm>

namespace talvorn::platform {

Appearance::~Appearance() = default;

void Appearance::onChanged(QObject* context, ChangeHandler handler) {
    if (!context || !handler)
        return;
    m_listeners.push_back({QPointer<QObject>(context), std::move(handler)});
}

void Appearance::notifyChanged() {
    std::erase_if(m_listeners, [](const Listener& listener) { return listener.context.isNull(); });
    const AppearanceState state = current();
    // A handler may add listeners (or destroy a context) while we walk: walk a copy.
    const std::vector<Listener> listeners = m_listeners;
    for (const Listener& listener : listeners) {
        if (!listener.context.isNull())
            listener.handler(state);
    }
}

} // namespace talvorn::platform
