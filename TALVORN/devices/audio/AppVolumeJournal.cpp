/*
 * Keeps the list of changed stream volumes in memory and writes it through to a journal as entries
 * of one kind. Construction fills the list through load(); after that each edit changes m_entries
 * first and then calls store(), which hands over the whole list again. Only record() undoes its
 * edit when storing fails. Live entries are found by stream number, ended ones by application,
 * restore key and written volume together. Without a journal the same calls work on the list in
 * memory alone.
 */
#include "TALVORN/devices/audio/AppVolumeJournal.h"

#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"
#include "platform/defaults/Defaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace talvorn {

const QString AppVolumeJournal::key = QStringLiteral("talvorn.audio.appVolume.journal.v1");

namespace {

QJsonArray volumeJson(const QList<quint32>& volume) {
    QJsonArray values;
    // Widened to qint64 so that the whole quint32 range stays positive in JSON; 4294967295 would
    // not fit an int.
    for (quint32 value : volume)
        values.append(qint64(value));
    return values;
}

// Reads 1 to 32 channels, each a whole number from 0 to 4294967295, and rejects the list on the
// first bad one: [65536, 65536] gives two channels, [65536, 0.5] gives nullopt because qint64(0.5)
// is 0.
std::optional<QList<quint32>> volumeOf(const QJsonValue& value) {
    if (!value.isArray() || value.toArray().isEmpty() || value.toArray().size() > 32)
        return std::nullopt;
    QList<quint32> volume;
    for (const QJsonValue& channel : value.toArray()) {
        const double v = channel.toDouble(-1);
        // The range is checked before the cast to qint64, so the cast only meets values that fit.
        if (!channel.isDouble() || v < 0 || v > double(0xffff'ffffu) || v != double(qint64(v)))
            return std::nullopt;
        volume.push_back(quint32(v));
    }
    return volume;
}

} // namespace

AppVolumeJournal::AppVolumeJournal(PeerChangeJournal* journal)
    : m_journal(journal) {
    load();
}

// m_own is declared before m_journal and so is initialised first, which m_journal needs to take
// its pointer; null defaults leave both null.
AppVolumeJournal::AppVolumeJournal(platform::Defaults* defaults)
    : m_own(defaults ? std::make_unique<PeerChangeJournal>(defaults) : nullptr)
    , m_journal(m_own.get()) {
    load();
}

// Moving hands over m_own while the journal stays at its heap address, so the copied m_journal
// still points to it. Defaulted here because deleting through the unique_ptr needs the complete
// PeerChangeJournal type.
AppVolumeJournal::AppVolumeJournal(AppVolumeJournal&&) noexcept = default;
AppVolumeJournal::~AppVolumeJournal() = default;

void AppVolumeJournal::load() {
    if (!m_journal)
        return;
    // An earlier build's list, read once; a damaged one is left as it is.
    m_journal->adopt(kind, key, [](const QVariant& value) {
        QList<PeerChange> changes;
        // Another type, an oversized value or data decode() rejects gives an empty list here.
        if (value.typeId() != QMetaType::QByteArray || value.toByteArray().size() > maxStoredBytes)
            return changes;
        for (const AppVolumeStreamChange& change : decode(value.toByteArray()).value_or(QList<AppVolumeStreamChange>{}))
            changes.append(toPeerChange(change));
        return changes;
    });
    // Comes after adopt(), so that whatever it took over is read into m_entries as well.
    reload();
}

void AppVolumeJournal::reload() {
    // Returns before clearing: without a journal the list in memory is the only copy.
    if (!m_journal)
        return;
    m_entries.clear();
    for (const PeerChange& change : m_journal->entries(kind))
        if (std::optional<AppVolumeStreamChange> read = fromPeerChange(change))
            m_entries.append(std::move(*read));
}

// Builds the entry's name in `object`. Live stream 7 of org.app gives "org.app\nstream 7"; an
// ended one with restore key k and volume 100, 200 gives "org.app\nk\n100 200 ". The ended name
// leaves out the stream number and uses the same three fields by which markEnded() finds
// duplicates.
PeerChange AppVolumeJournal::toPeerChange(const AppVolumeStreamChange& change) {
    QString object = change.bundleID + QLatin1Char('\n');
    if (change.ended) {
        object += change.restoreKey + QLatin1Char('\n');
        for (quint32 channel : change.ours)
            object += QString::number(channel) + QLatin1Char(' ');
    } else {
        object += QStringLiteral("stream ") + QString::number(change.stream);
    }
    // fromPeerChange() reads these fields back and does not parse `object`, so what must survive a
    // restart belongs here.
    QJsonObject where{{QStringLiteral("stream"), qint64(change.stream)}, {QStringLiteral("bundleID"), change.bundleID}};
    if (!change.restoreKey.isEmpty())
        where.insert(QStringLiteral("restoreKey"), change.restoreKey);
    if (change.ended)
        where.insert(QStringLiteral("ended"), true);
    return PeerChange{PeerChange::soundServer,
                      kind,
                      object,
                      where,
                      volumeJson(change.original),
                      volumeJson(change.ours),
                      false,
                      change.ended ? PeerChange::State::applied : PeerChange::State::pending,
                      {}};
}

// A missing or non-numeric stream reads as -1 and is refused, as are volumes whose channel counts
// differ. The ended flag comes from `where`, not from the entry's state.
std::optional<AppVolumeStreamChange> AppVolumeJournal::fromPeerChange(const PeerChange& change) {
    const double stream = change.where.value(QStringLiteral("stream")).toDouble(-1);
    std::optional<QList<quint32>> original = volumeOf(change.before);
    std::optional<QList<quint32>> ours = volumeOf(change.ours);
    if (stream < 0 || stream > double(0xffff'ffffu) || !original || !ours || original->size() != ours->size())
        return std::nullopt;
    return AppVolumeStreamChange{quint32(stream),
                                 change.where.value(QStringLiteral("bundleID")).toString(),
                                 std::move(*original),
                                 std::move(*ours),
                                 change.where.value(QStringLiteral("restoreKey")).toString(),
                                 change.where.value(QStringLiteral("ended")).toBool()};
}

// restoreKey and ended are written only when set; decode() reads their absence as empty and false.
QByteArray AppVolumeJournal::encode(const QList<AppVolumeStreamChange>& entries) {
    QJsonArray array;
    for (const AppVolumeStreamChange& change : entries) {
        QJsonObject object{{QStringLiteral("stream"), qint64(change.stream)},
                           {QStringLiteral("bundleID"), change.bundleID},
                           {QStringLiteral("original"), volumeJson(change.original)},
                           {QStringLiteral("ours"), volumeJson(change.ours)}};
        if (!change.restoreKey.isEmpty())
            object.insert(QStringLiteral("restoreKey"), change.restoreKey);
        if (change.ended)
            object.insert(QStringLiteral("ended"), true);
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// All or nothing: one bad element rejects the whole list, while an empty array is a valid empty
// list. An element that is no object becomes an empty one, whose stream reads as -1 and fails the
// check below.
std::optional<QList<AppVolumeStreamChange>> AppVolumeJournal::decode(const QByteArray& data) {
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isArray())
        return std::nullopt;
    QList<AppVolumeStreamChange> entries;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject object = value.toObject();
        const double stream = object.value(QStringLiteral("stream")).toDouble(-1);
        std::optional<QList<quint32>> original = volumeOf(object.value(QStringLiteral("original")));
        std::optional<QList<quint32>> ours = volumeOf(object.value(QStringLiteral("ours")));
        const QJsonValue restoreKey = object.value(QStringLiteral("restoreKey"));
        const QJsonValue ended = object.value(QStringLiteral("ended"));
        if (stream < 0 || stream > double(0xffff'ffffu) || !original || !ours || original->size() != ours->size() ||
            !object.value(QStringLiteral("bundleID")).isString() || !(restoreKey.isUndefined() || restoreKey.isString()) ||
            !(ended.isUndefined() || ended.isBool()))
            return std::nullopt;
        entries.push_back({quint32(stream), object.value(QStringLiteral("bundleID")).toString(), std::move(*original),
                           std::move(*ours), restoreKey.toString(), ended.toBool()});
    }
    return entries;
}

QList<AppVolumeStreamChange> AppVolumeJournal::ended() const {
    QList<AppVolumeStreamChange> found;
    for (const AppVolumeStreamChange& change : m_entries) {
        if (change.ended)
            found.push_back(change);
    }
    return found;
}

// Keeps at most one live entry per stream number. An ended entry with the same number is left
// alone.
bool AppVolumeJournal::record(const AppVolumeStreamChange& change) {
    const QList<AppVolumeStreamChange> before = m_entries;
    AppVolumeStreamChange live = change;
    live.ended = false;
    const auto same = std::ranges::find_if(
        m_entries, [&](const AppVolumeStreamChange& c) { return !c.ended && c.stream == change.stream; });
    if (same == m_entries.end())
        m_entries.push_back(live);
    else
        *same = live;
    if (store())
        return true;
    // Rolled back so that entry() does not report a change the caller will not write.
    m_entries = before;
    return false;
}

void AppVolumeJournal::forget(quint32 stream) {
    const qsizetype removed =
        m_entries.removeIf([stream](const AppVolumeStreamChange& c) { return !c.ended && c.stream == stream; });
    if (removed > 0)
        store();
}

void AppVolumeJournal::markEnded(const AppVolumeStreamChange& change) {
    // Copied before the list is edited, so `change` may refer to an element of m_entries.
    AppVolumeStreamChange gone = change;
    gone.ended = true;
    m_entries.removeIf([&](const AppVolumeStreamChange& c) {
        // One ended change per application, memory and value says all the next stream needs.
        return c.ended ? c.bundleID == gone.bundleID && c.restoreKey == gone.restoreKey && c.ours == gone.ours
                       : c.stream == gone.stream;
    });
    m_entries.push_back(gone);
    // The new entry was appended last, so the first ended one is the oldest: a 65th ended entry
    // pushes that one out, and live entries before it are passed over.
    while (ended().size() > maxEnded)
        m_entries.removeAt(std::ranges::find(m_entries, true, &AppVolumeStreamChange::ended) - m_entries.begin());
    store();
}

// The stream number is not compared, since an ended change stands for the application's memory
// rather than for one stream.
void AppVolumeJournal::forgetEnded(const AppVolumeStreamChange& change) {
    const qsizetype removed = m_entries.removeIf([&](const AppVolumeStreamChange& c) {
        return c.ended && c.bundleID == change.bundleID && c.restoreKey == change.restoreKey && c.ours == change.ours;
    });
    if (removed > 0)
        store();
}

void AppVolumeJournal::clear() {
    if (m_entries.isEmpty())
        return;
    m_entries.clear();
    store();
}

std::optional<AppVolumeStreamChange> AppVolumeJournal::entry(quint32 stream) const {
    const auto found = std::ranges::find_if(
        m_entries, [stream](const AppVolumeStreamChange& c) { return !c.ended && c.stream == stream; });
    return found == m_entries.end() ? std::nullopt : std::optional(*found);
}

// Having no journal counts as success, so record() lets the caller go on with the list in memory
// alone.
bool AppVolumeJournal::store() {
    if (!m_journal)
        return true;
    QList<PeerChange> changes;
    for (const AppVolumeStreamChange& change : m_entries)
        changes.append(toPeerChange(change));
    return m_journal->replaceKind(kind, std::move(changes)).has_value();
}

} // namespace talvorn
