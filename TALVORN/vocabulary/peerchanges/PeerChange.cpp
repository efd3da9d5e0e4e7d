/*
 * Converts journal entries about changes made in a peer to and from JSON, singly or as a list held
 * under "changes" in a root object. Reading is strict about the root but lenient about entries:
 * decode() drops one that fromJson() refuses and keeps the rest. State names are produced in one
 * place, stateName(), which both directions use.
 */
#include "TALVORN/vocabulary/peerchanges/PeerChange.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace talvorn {

QString PeerChange::stateName(State state) {
    switch (state) {
    case State::pending:
        return QStringLiteral("pending");
    case State::applied:
        return QStringLiteral("applied");
    case State::lost:
        return QStringLiteral("lost");
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return QStringLiteral("pending");
}

std::optional<PeerChange::State> PeerChange::stateNamed(const QString& name) {
    // Compares against stateName(), so the match is exact and case-sensitive. A new state has to
    // be added to this list too, or entries saved with it would be refused on reading.
    for (State state : {State::pending, State::applied, State::lost})
        if (stateName(state) == name)
            return state;
    return std::nullopt;
}

QJsonObject PeerChange::toJson() const {
    QJsonObject json{{QStringLiteral("peer"), peer},
                     {QStringLiteral("kind"), kind},
                     {QStringLiteral("object"), object},
                     {QStringLiteral("before"), before},
                     {QStringLiteral("ours"), ours},
                     {QStringLiteral("durableFirst"), durableFirst},
                     {QStringLiteral("state"), stateName(state)}};
    // An empty value is left out here and for the note; fromJson() reads a missing key as empty,
    // so the round trip gives the same entry.
    if (!where.isEmpty())
        json.insert(QStringLiteral("where"), where);
    if (!note.isEmpty())
        json.insert(QStringLiteral("note"), note);
    return json;
}

std::optional<PeerChange> PeerChange::fromJson(const QJsonObject& json) {
    PeerChange change;
    change.peer = json.value(QStringLiteral("peer")).toString();
    change.kind = json.value(QStringLiteral("kind")).toString();
    change.object = json.value(QStringLiteral("object")).toString();
    const auto state = stateNamed(json.value(QStringLiteral("state")).toString());
    // Peer, kind and a known state are required. Other missing keys fall back to defaults, such as
    // false for durableFirst.
    if (change.peer.isEmpty() || change.kind.isEmpty() || !state)
        return std::nullopt;
    change.state = *state;
    change.where = json.value(QStringLiteral("where")).toObject();
    change.before = json.value(QStringLiteral("before"));
    change.ours = json.value(QStringLiteral("ours"));
    change.durableFirst = json.value(QStringLiteral("durableFirst")).toBool();
    change.note = json.value(QStringLiteral("note")).toString();
    return change;
}

QByteArray PeerChange::encode(const QList<PeerChange>& changes) {
    QJsonArray list;
    for (const PeerChange& change : changes)
        list.append(change.toJson());
    return QJsonDocument(QJsonObject{{QStringLiteral("changes"), list}}).toJson(QJsonDocument::Compact);
}

std::optional<QList<PeerChange>> PeerChange::decode(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // A missing or non-array "changes" gives nothing, whereas an empty array gives an empty list,
    // so callers can tell an unreadable journal from one without entries.
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        !document.object().value(QStringLiteral("changes")).isArray())
        return std::nullopt;
    QList<PeerChange> changes;
    // A value that is not an object becomes an empty one, which fromJson() refuses for its empty
    // peer: of two good entries and a number, two remain, in order.
    for (const QJsonValue& value : document.object().value(QStringLiteral("changes")).toArray())
        if (auto change = fromJson(value.toObject()))
            changes.append(std::move(*change));
    return changes;
}

} // namespace talvorn
