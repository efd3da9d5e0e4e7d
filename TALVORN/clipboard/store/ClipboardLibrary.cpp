/*
 * Keeps clipboard history and favorites together as one value, edits it within fixed limits and
 * turns it into JSON and back. A new copy is checked, pruned by age and count, put in place of
 * earlier history with the same content and then held to the byte cap. Imports pass through the
 * same pruning and cap after a merge. Those rules choose entries that are not favorites, so
 * favorites alone can fill the library. The validity check is the common gate: encoding, decoding,
 * insertion and image verification fail when it does.
 */
#include "TALVORN/clipboard/store/ClipboardLibrary.h"

#include "TALVORN/clipboard/store/ClipboardDate.h"
#include "TALVORN/clipboard/store/ClipboardJsonWriter.h"
#include "TALVORN/clipboard/store/ClipboardRecordJson.h"
#include "TALVORN/clipboard/store/ClipboardRecordTexts.h"
#include "TALVORN/output/ImageTools.h"

#include <nlohmann/json.hpp>

#include <QSet>
#include <algorithm>
#include <utility>

namespace talvorn {

ClipboardLibrary ClipboardLibrary::makeNew()
{
    ClipboardLibrary library;
    // One collection has to exist from the start, because isValid refuses a library that has none.
    library.collections.append({QUuid::createUuid(), QStringLiteral("Favorites")});
    return library;
}

// Walks all entries on each call; removeOldestHistoryUntilWithinCap therefore calls it once and
// keeps its own running total.
qint64 ClipboardLibrary::payloadByteCount() const
{
    qint64 total = 0;
    for (const ClipboardEntry& entry : entries)
        total += entry.payload.byteCount();
    return total;
}

bool ClipboardLibrary::isValid() const
{
    // Accepts the current version alone, so decoded has to raise a version 1 library before it
    // asks.
    if (version != currentVersion)
        return false;
    if (collections.isEmpty() || collections.size() > collectionLimit)
        return false;
    QSet<QUuid> collectionIds;
    for (const ClipboardCollection& collection : collections) {
        if (!collection.isValid() || collectionIds.contains(collection.id))
            return false;
        collectionIds.insert(collection.id);
    }
    if (entries.size() > recordLimit)
        return false;
    QSet<QUuid> ids;
    qint64 favorites = 0;
    qint64 total = 0;
    for (const ClipboardEntry& entry : entries) {
        // Ids must be unique because pruned and removeOldestHistoryUntilWithinCap delete by id: a
        // shared id would take a second entry along with the chosen one.
        if (ids.contains(entry.id) || !entry.isValid())
            return false;
        ids.insert(entry.id);
        if (entry.collectionID) {
            ++favorites;
            if (!collectionIds.contains(*entry.collectionID))
                return false;
        }
        total += entry.payload.byteCount();
    }
    // Favorites and history each have a limit of their own besides the joint record limit, while
    // the byte limit covers both together.
    return favorites <= favoriteLimit && entries.size() - favorites <= historyLimit && total <= payloadByteLimit;
}

ClipboardLibrary ClipboardLibrary::forSaving(bool keepsHistoryAfterRestart) const
{
    if (keepsHistoryAfterRestart)
        return *this;
    // The collections go along even when no favorite is left, since a saved library without them
    // would be refused on loading.
    ClipboardLibrary saved{version, collections, {}};
    for (const ClipboardEntry& entry : entries)
        if (entry.isFavorite())
            saved.entries.append(entry);
    return saved;
}

std::expected<QByteArray, ClipboardError> ClipboardLibrary::encoded(bool keepsHistoryAfterRestart,
                                                                   ClipboardRecordTexts* reuse) const
{
    // The whole library is checked, including history that the loop below may leave out.
    if (!isValid())
        return std::unexpected(ClipboardError::of(ClipboardError::Kind::library));
    // Written straight into one buffer sized for the content and each record's keys and numbers:
    // every copy saves the whole library, so no tree of values and no second copy of the text.
    // Image bytes live in files of their own, so only the other payloads count.
    constexpr qsizetype recordOverhead = 320;
    // Only a reservation, so a low estimate costs a reallocation and not correctness. Ten entries
    // and one collection give (10 + 1 + 1) * 320 = 3840 bytes before payloads.
    qsizetype expected = (entries.size() + collections.size() + 1) * recordOverhead;
    for (const ClipboardEntry& entry : entries)
        if (!entry.payload.asImage())
            expected += entry.payload.byteCount();
    ClipboardJsonWriter out(expected);
    // The keys go out in alphabetical order, which is also how nlohmann::json orders its default
    // objects.
    out.raw("{\"collections\":[");
    for (qsizetype i = 0; i < collections.size(); ++i) {
        if (i > 0)
            out.raw(",");
        ClipboardRecordJson::write(out, collections[i]);
    }
    out.raw("],\"entries\":[");
    bool first = true;
    for (const ClipboardEntry& entry : entries) {
        if (!keepsHistoryAfterRestart && !entry.isFavorite())
            continue;
        // A flag and not the index decides on the comma: when the first entries are skipped as
        // history, the first one written still must not have a comma before it.
        if (!std::exchange(first, false))
            out.raw(",");
        if (reuse)
            reuse->write(out, entry);
        else
            ClipboardRecordJson::write(out, entry);
    }
    if (reuse)
        reuse->forgetUnwritten();
    out.raw("],\"version\":");
    out.integer(currentVersion);
    out.raw("}");
    // Leaves room for sealOverhead, because decoded holds the stored bytes to the same
    // savedByteLimit.
    if (out.size() + sealOverhead > savedByteLimit)
        return std::unexpected(ClipboardError::of(ClipboardError::Kind::full));
    return out.take();
}

// Refuses the input as a whole on the first bad record; no partly read library is returned.
std::expected<ClipboardLibrary, ClipboardError> ClipboardLibrary::decoded(const QByteArray& stored)
{
    if (stored.size() > savedByteLimit)
        return std::unexpected(ClipboardError::of(ClipboardError::Kind::library));
    auto parsed = ClipboardRecordJson::parse(stored);
    if (!parsed)
        return std::unexpected(parsed.error());
    nlohmann::json& object = *parsed;
    if (!object.is_object())
        return std::unexpected(ClipboardError::decoding(QStringLiteral("Expected to decode a dictionary.")));
    const auto versionValue = object.find("version");
    const auto collectionValues = object.find("collections");
    const auto entryValues = object.find("entries");
    if (versionValue == object.end() || collectionValues == object.end() || entryValues == object.end())
        return std::unexpected(ClipboardError::decoding(QStringLiteral("A required key of the library is missing.")));
    if (!versionValue->is_number_integer() || !collectionValues->is_array() || !entryValues->is_array())
        return std::unexpected(ClipboardError::decoding(QStringLiteral("A key of the library has the wrong type.")));
    // The parser keeps non-negative integers as unsigned, and the signed read below would wrap the
    // large ones: 9223372036854775808 would come out as -9223372036854775808.
    if (versionValue->is_number_unsigned() && versionValue->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
        return std::unexpected(ClipboardError::of(ClipboardError::Kind::library));

    ClipboardLibrary library;
    library.version = versionValue->get<std::int64_t>();
    for (const nlohmann::json& value : *collectionValues) {
        auto collection = ClipboardRecordJson::collectionFromJson(value);
        if (!collection)
            return std::unexpected(collection.error());
        library.collections.append(*collection);
    }
    library.entries.reserve(qsizetype(entryValues->size()));
    for (nlohmann::json& value : *entryValues) {
        auto entry = ClipboardRecordJson::entryFromJson(value);
        if (!entry)
            return std::unexpected(entry.error());
        library.entries.append(std::move(*entry));
        // Each parsed record goes as soon as it is read: the parsed texts and the records' own never
        // all stay in memory together.
        value = nullptr;
    }
    // In version 1 an image must carry its PNG bytes within the record; later ones may come
    // without. The version is then raised so that isValid accepts the library, while any other old
    // or unknown number fails there.
    if (library.version == 1) {
        for (const ClipboardEntry& entry : library.entries)
            if (const ClipboardImage* image = entry.payload.asImage(); image && !image->png)
                return std::unexpected(ClipboardError::of(ClipboardError::Kind::library));
        library.version = currentVersion;
    }
    if (!library.isValid())
        return std::unexpected(ClipboardError::of(ClipboardError::Kind::library));
    return library;
}

// Applies two rules in turn, age and then count, so expired entries do not use up places among the
// maximumItems that stay.
void ClipboardLibrary::pruned(double now, qint64 maximumItems, qint64 retentionHours)
{
    const double retention = double(retentionHours) * 3'600.0;
    entries.removeIf([&](const ClipboardEntry& entry) {
        // Times are in seconds. With 24 hours the retention is 86400, and an entry exactly that
        // old already goes. A date up to 60 seconds ahead of now is tolerated, anything further
        // ahead is dropped.
        return !entry.isFavorite() && (now - entry.createdAt >= retention || entry.createdAt - now > 60.0);
    });
    QList<const ClipboardEntry*> history;
    for (const ClipboardEntry& entry : entries)
        if (!entry.isFavorite())
            history.append(&entry);
    if (history.size() <= maximumItems)
        return;
    // Newest first, with equal dates left in list order. For dates 10, 30, 20 and a maximum of 2
    // the order becomes 30, 20, 10 and the entry dated 10 is dropped.
    std::stable_sort(history.begin(), history.end(),
                     [](const ClipboardEntry* a, const ClipboardEntry* b) { return a->createdAt > b->createdAt; });
    // Collects ids because the pointers in history lead into entries and stop being usable once
    // removeIf moves the elements. A negative maximum counts as 0 and drops all history.
    QSet<QUuid> dropped;
    for (qsizetype i = qsizetype(std::max<qint64>(maximumItems, 0)); i < history.size(); ++i)
        dropped.insert(history[i]->id);
    entries.removeIf([&](const ClipboardEntry& entry) { return dropped.contains(entry.id); });
}

// Removes one oldest history entry per pass until the total fits. With 5, 3 and 4 bytes from
// oldest to newest and a cap of 8, the total falls from 12 to 7 and the loop ends. The entry named
// by keep is passed over. When only it and favorites are left, the answer is an error, and what
// was removed before stays removed.
std::optional<ClipboardError> ClipboardLibrary::removeOldestHistoryUntilWithinCap(const std::optional<QUuid>& keep)
{
    qint64 total = payloadByteCount();
    while (total > payloadByteLimit) {
        qsizetype oldest = -1;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const ClipboardEntry& entry = entries[i];
            if (entry.isFavorite() || (keep && entry.id == *keep))
                continue;
            if (oldest < 0 || entry.createdAt < entries[oldest].createdAt)
                oldest = i;
        }
        if (oldest < 0)
            return ClipboardError::of(ClipboardError::Kind::full);
        // The id is copied first because the removal destroys the entry it comes from. Going
        // backwards keeps removeAt from shifting entries that are still to be visited.
        const QUuid id = entries[oldest].id;
        for (qsizetype i = entries.size() - 1; i >= 0; --i)
            if (entries[i].id == id) {
                total -= entries[i].payload.byteCount();
                entries.removeAt(i);
            }
    }
    return std::nullopt;
}

// The answer has four forms: an error when the entry is refused, an empty optional when a favorite
// already holds the content, true when earlier history was replaced and false when the entry is
// new. On an error the library is unchanged.
std::expected<std::optional<bool>, ClipboardError>
ClipboardLibrary::inserting(const ClipboardEntry& entry, double now, const ClipboardPreferences& preferences)
{
    if (entry.isFavorite() || !entry.isValid() || !preferences.isValid())
        return std::unexpected(ClipboardError::of(ClipboardError::Kind::item));

    // Worked on a copy and taken over only on success: a copy that is refused must not cost the
    // user the history that the size rule would already have removed for it.
    ClipboardLibrary next = *this;
    next.pruned(now, preferences.maximumItems, preferences.retentionHours);
    // The entry is not added here, but the pruning just done is still taken over.
    for (const ClipboardEntry& existing : next.entries)
        if (existing.isFavorite() && existing.payload.isSameContent(entry.payload)) {
            *this = std::move(next);
            return std::optional<bool>();
        }

    ClipboardEntry added = entry;
    bool replaced = false;
    // Searches from the end, so the last match in the list passes on its id, and its title if that
    // differs from the default one.
    for (qsizetype i = next.entries.size() - 1; i >= 0; --i) {
        const ClipboardEntry& earlier = next.entries[i];
        if (earlier.isFavorite() || !earlier.payload.isSameContent(entry.payload))
            continue;
        added.id = earlier.id;
        if (earlier.title != earlier.payload.defaultTitle())
            added.title = earlier.title;
        replaced = true;
        break;
    }
    // Has to come before the append: added may bear the id of an earlier entry, and both together
    // would fail isValid. It also clears further matches that the search did not reach.
    next.entries.removeIf(
        [&](const ClipboardEntry& e) { return !e.isFavorite() && e.payload.isSameContent(entry.payload); });
    next.entries.append(added);
    // Needed a second time because the append can exceed the count: three entries at a maximum of
    // 3 become four, and the oldest goes.
    next.pruned(now, preferences.maximumItems, preferences.retentionHours);
    if (auto error = next.removeOldestHistoryUntilWithinCap(added.id))
        return std::unexpected(*error);
    if (!next.isValid())
        return std::unexpected(ClipboardError::of(ClipboardError::Kind::full));
    *this = std::move(next);
    return std::optional<bool>(replaced);
}

qint64 ClipboardLibrary::mergingImported(const QList<ClipboardEntry>& imported, double now, qint64 maximumItems,
                                         qint64 retentionHours)
{
    QList<ClipboardEntry> ordered = imported;
    // Newest first, so that of two imported records with the same content the newer one is added
    // and the older one is then found to be a duplicate.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ClipboardEntry& a, const ClipboardEntry& b) { return a.createdAt > b.createdAt; });
    for (const ClipboardEntry& record : ordered) {
        // An imported record never arrives as a favorite, and must pass every rule of a record.
        if (record.isFavorite() || !record.isValid())
            continue;
        const bool duplicate = std::any_of(entries.begin(), entries.end(), [&](const ClipboardEntry& existing) {
            return existing.payload.isSameContent(record.payload);
        });
        if (!duplicate)
            entries.append(record);
    }
    // The limits run once after the merge, and imported records compete with existing history by
    // date; none is exempt from the cap.
    pruned(now, maximumItems, retentionHours);
    removeOldestHistoryUntilWithinCap(std::nullopt);

    // Counted from what is left at the end, so a record that was added and then removed by a limit
    // does not count.
    QSet<QUuid> present;
    for (const ClipboardEntry& entry : entries)
        present.insert(entry.id);
    return std::count_if(imported.begin(), imported.end(),
                         [&](const ClipboardEntry& record) { return present.contains(record.id); });
}

// Clears the bytes in a copy and leaves width, height and the original library as they are.
ClipboardLibrary ClipboardLibrary::strippingImageData() const
{
    ClipboardLibrary stripped = *this;
    for (ClipboardEntry& entry : stripped.entries)
        if (ClipboardImage* image = entry.payload.asImage())
            image->png.reset();
    return stripped;
}

QList<ClipboardImage> ClipboardLibrary::images() const
{
    QList<ClipboardImage> found;
    for (const ClipboardEntry& entry : entries)
        if (const ClipboardImage* image = entry.payload.asImage())
            found.append(*image);
    return found;
}

// Checks image bytes against their records. Images without bytes are skipped, so success says
// nothing about those. Cancellation is asked for before each entry, and an empty function means it
// cannot be cancelled.
std::expected<void, ClipboardError> ClipboardLibrary::verifyImages(const std::function<bool()>& cancelled) const
{
    if (!isValid())
        return std::unexpected(ClipboardError::of(ClipboardError::Kind::library));
    for (const ClipboardEntry& entry : entries) {
        if (cancelled && cancelled())
            return std::unexpected(ClipboardError::of(ClipboardError::Kind::cancelled));
        const ClipboardImage* image = entry.payload.asImage();
        if (!image || !image->png)
            continue;
        auto inspected = ImageTools::inspectImageData(*image->png);
        if (!inspected)
            return std::unexpected(ClipboardError::passedOn(inspected.error().message));
        // The data must be PNG and have exactly the recorded size; a readable image of another
        // format or size fails too.
        if (inspected->format != QLatin1String("public.png") || inspected->width != image->width
            || inspected->height != image->height)
            return std::unexpected(ClipboardError::of(ClipboardError::Kind::library));
    }
    return {};
}

} // namespace talvorn
