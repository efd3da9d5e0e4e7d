/*
 * Describes a virtual monitor as a journal entry, and takes the monitor away again by the name
 * held in that entry.
 */
#include "TALVORN/devices/displays/VirtualDisplayChange.h"

#include "platform/displays/DisplayServer.h"

#include <QJsonObject>

namespace talvorn {

VirtualDisplayChange::VirtualDisplayChange(platform::DisplayServer& server)
    : m_server(server) {}

PeerChange VirtualDisplayChange::change(const QString& name, QSize pixels, QSize millimetres) {
    PeerChange change;
    change.peer = PeerChange::displayServer;
    change.kind = kindName;
    change.object = name;
    // There was none before.
    change.before = QJsonValue::Null;
    change.ours = QJsonObject{{QStringLiteral("width"), pixels.width()},
                              {QStringLiteral("height"), pixels.height()},
                              {QStringLiteral("widthMillimetres"), millimetres.width()},
                              {QStringLiteral("heightMillimetres"), millimetres.height()}};
    return change;
}

// Only the entry's object is read, so an entry built with empty sizes can be undone as well. A
// second call for the same name finds no monitor and asks the server for nothing, which lets
// several removal passes meet the same entry.
PeerChangeResult VirtualDisplayChange::undo(const PeerChange& change) {
    // Gone already (removed by hand, or by a server that started afresh): nothing to put back.
    if (!m_server.virtualMonitors().contains(change.object))
        return {};
    if (!m_server.removeVirtualMonitor(change.object))
        return {PeerChangeResult::Outcome::failed,
                QStringLiteral("The X server didn't remove the virtual display %1.").arg(change.object), {}, {}};
    return {};
}

} // namespace talvorn
