#pragma once

#include <QString>
#include <QStringList>

namespace talvorn {

// The stored page lists of the page scaffold ("talvorn.seenPages", "talvorn.hiddenGuides",
// "talvorn.shownGuides"): page identifiers joined by commas, no spaces. Pieces are compared exactly
// (case-sensitive, no trimming); lists written here are sorted ascending, without duplicates or empty
// pieces.

// The identifiers of a stored list: split at every comma, empty pieces dropped.
QStringList idList(const QString& stored);
bool idListContains(const QString& stored, const QString& id);
// The list with `id` added and sorted; the stored string unchanged (even unsorted) when it has `id`.
QString idListAdding(const QString& stored, const QString& id);

struct GuideListsResult {
    QString hidden;
    QString shown;
    friend bool operator==(const GuideListsResult&, const GuideListsResult&) = default;
};

// The lists after the user pressed a page's guide button: a hidden guide moves to the shown list, a
// shown one to the hidden list.
GuideListsResult guideLists(const QString& pageID, bool wasHidden, const QString& hidden,
                            const QString& shown);

} // namespace talvorn
