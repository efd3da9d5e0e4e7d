/*
 * Treats comma-joined identifier strings as small sets. Each function splits its input with
 * idList() and searches or changes the pieces; a changed list is joined again by joinedSorted().
 */
#include "TALVORN/kit/GuideLists.h"

#include <algorithm>

namespace talvorn {

namespace {

QString joinedSorted(QStringList ids) {
    // Sorting comes first because std::unique drops only neighbouring duplicates: "b,a,b" becomes
    // "a,b".
    ids.sort();
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids.join(QLatin1Char(','));
}

} // namespace

QStringList idList(const QString& stored) {
    return stored.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

bool idListContains(const QString& stored, const QString& id) {
    return idList(stored).contains(id);
}

QString idListAdding(const QString& stored, const QString& id) {
    QStringList ids = idList(stored);
    if (ids.contains(id))
        return stored;
    ids << id;
    return joinedSorted(ids);
}

GuideListsResult guideLists(const QString& pageID, bool wasHidden, const QString& hidden,
                            const QString& shown) {
    QStringList hiddenIds = idList(hidden);
    QStringList shownIds = idList(shown);
    // References, so the edits below reach the lists themselves: for a hidden page "b", hidden
    // "a,b" and shown "c" become "a" and "b,c".
    QStringList& from = wasHidden ? hiddenIds : shownIds;
    QStringList& to = wasHidden ? shownIds : hiddenIds;
    from.removeAll(pageID);
    if (!to.contains(pageID))
        to << pageID;
    return {joinedSorted(hiddenIds), joinedSorted(shownIds)};
}

} // namespace talvorn
