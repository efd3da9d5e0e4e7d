/*
 * Translates power events and mount table changes into the monitor's own events and hands them to
 * one handler. The constructor hooks both sources, start and stop switch them together, and the
 * destructor unhooks them. The handler is looked up at each event, so it can be set or replaced
 * after construction; events that arrive while none is set are dropped.
 */
#include "TALVORN/statistics/core/StatisticsLifecycleMonitor.h"

#include "platform/power/PowerEvents.h"
#include "platform/sysstats/MountChanges.h"

namespace talvorn {

StatisticsLifecycleMonitor::StatisticsLifecycleMonitor(platform::PowerEvents& events,
                                                       platform::MountChanges* mounts)
    : m_events(events)
    , m_mounts(mounts) {
    if (m_mounts)
        m_mounts->setOnChange([this] {
            if (m_handler)
                m_handler(Event::volumesChanged);
        });
    m_events.setOnEvent([this](platform::PowerEvent event) {
        if (!m_handler)
            return;
        switch (event) {
        case platform::PowerEvent::sleep:
            m_handler(Event::sleep);
            break;
        case platform::PowerEvent::wake:
            m_handler(Event::wake);
            break;
        case platform::PowerEvent::clockChanged:
            m_handler(Event::clockChanged);
            break;
        // Named without a default label, so a compiler that checks switches can point out a newly
        // added event.
        case platform::PowerEvent::conditionsChanged:
        case platform::PowerEvent::quit:
            break;
        }
    });
}

StatisticsLifecycleMonitor::~StatisticsLifecycleMonitor() {
    // The callbacks capture `this`, and the sources are not owned here, so they must not keep a
    // callback beyond this point.
    if (m_mounts) {
        m_mounts->stop();
        m_mounts->setOnChange({});
    }
    m_events.stop();
    m_events.setOnEvent({});
}

void StatisticsLifecycleMonitor::setHandler(std::function<void(Event)> handler) {
    m_handler = std::move(handler);
}

void StatisticsLifecycleMonitor::start() {
    m_events.start();
    if (m_mounts)
        m_mounts->start();
}

void StatisticsLifecycleMonitor::stop() {
    m_events.stop();
    if (m_mounts)
        m_mounts->stop();
}

} // namespace talvorn
