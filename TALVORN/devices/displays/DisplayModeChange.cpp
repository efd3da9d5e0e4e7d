#include "TALVORN/devices/displays/DisplayModeChange.h"

#include "platform/displays/DisplayServer.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace talvorn {

namespace {

// A stored change larger than this can only be damaged.
constexpr qsizetype maxStoredPending = 4096;

std::optional<quint32> storedID(const QJsonValue& value) {
    const double id = value.toDouble(-1);
    if (id <= 0 || id > double(0xffff'ffffu) || id != double(qint64(id)))
        return std::nullopt;
    return quint32(id);
}

QJsonObject describe(quint32 id, const platform::DisplayTopology& topology) {
    QJsonObject mode{{QStringLiteral("id"), qint64(id)}};
    if (const platform::DisplayModeTiming* timing = topology.mode(id)) {
        mode.insert(QStringLiteral("width"), timing->width);
        mode.insert(QStringLiteral("height"), timing->height);
        mode.insert(QStringLiteral("dotClock"), qint64(timing->dotClock));
    }
    return mode;
}

// The mode the entry names, on this server: the same id, and the same size and timings where the
// entry has them (a build before the journal kept the id alone).
bool sameMode(quint32 id, const QJsonValue& stored, const platform::DisplayTopology& topology) {
    const QJsonObject mode = stored.toObject();
    if (storedID(mode.value(QStringLiteral("id"))) != id)
        return false;
    if (!mode.contains(QStringLiteral("width")))
        return true;
    const platform::DisplayModeTiming* timing = topology.mode(id);
    return timing && timing->width == mode.value(QStringLiteral("width")).toInt() &&
           timing->height == mode.value(QStringLiteral("height")).toInt() &&
           qint64(timing->dotClock) == mode.value(QStringLiteral("dotClock")).toInteger();
}

} // namespace

const QString DisplayModeChange::revertFailedSentence =
    QStringLiteral("The previous setting couldn't be restored. Choose Go Back to try again, or Keep this one.");

DisplayModeChange::DisplayModeChange(platform::DisplayServer& server)
    : m_server(server) {}

PeerChange DisplayModeChange::change(quint32 output, const QString& connector, quint32 previous, quint32 target,
                                     const platform::DisplayTopology& topology) {
    PeerChange change;
    change.peer = PeerChange::displayServer;
    change.kind = kindName;
    change.object = connector;
    change.where = {{QStringLiteral("output"), qint64(output)}};
    change.before = describe(previous, topology);
    change.ours = describe(target, topology);
    // The crash it is for may come within the second.
    change.durableFirst = true;
    return change;
}

QList<PeerChange> DisplayModeChange::adoptLegacy(const QString& key, const QVariant& value) const {
    if (key != legacyKey || value.typeId() != QMetaType::QByteArray || value.toByteArray().size() > maxStoredPending)
        return {};
    const QJsonObject object = QJsonDocument::fromJson(value.toByteArray()).object();
    const auto output = storedID(object.value(QStringLiteral("output")));
    const auto previous = storedID(object.value(QStringLiteral("previous")));
    const auto target = storedID(object.value(QStringLiteral("target")));
    const QJsonValue connector = object.value(QStringLiteral("connector"));
    // Damaged: nothing is changed on its word.
    if (!output || !previous || !target || !connector.isString())
        return {};
    PeerChange change = DisplayModeChange::change(*output, connector.toString(), *previous, *target, {});
    change.state = PeerChange::State::applied;
    return {change};
}

PeerChangeResult DisplayModeChange::undo(const PeerChange& change) {
    const std::expected<platform::DisplayTopology, platform::DisplayServerError> topology = m_server.readTopology();
    // No answer from the server: tried again at the next start.
    if (!topology)
        return {PeerChangeResult::Outcome::peerAway, {}, {}, {}};
    const std::optional<quint32> hint = storedID(change.where.value(QStringLiteral("output")));
    const std::optional<quint32> previous = storedID(change.before.toObject().value(QStringLiteral("id")));
    for (const platform::DisplayOutput& output : topology->outputs) {
        // The same display on the same connector still showing the mode we set; one the user or a
        // hot-plug set since is theirs.
        if (output.connector != change.object || (hint && output.id != *hint) || !previous ||
            !sameMode(output.currentMode, change.ours, *topology) || !output.modes.contains(*previous) ||
            !sameMode(*previous, change.before, *topology))
            continue;
        if (!m_server.setMode(output.id, *previous))
            return {PeerChangeResult::Outcome::failed, revertFailedSentence, {}, {}};
        return {};
    }
    // Nothing of ours is shown any more: nothing to put back.
    return {};
}

} // namespace talvorn
