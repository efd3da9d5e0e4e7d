#include "TALVORN/island/views/NotchLayoutDraft.h"

#include "TALVORN/island/controller/NotchDropTiles.h"

#include <utility>

namespace talvorn {

namespace {

template <typename T>
void moveItem(QList<T>& items, T item, int offset) {
    const qsizetype place = items.indexOf(item);
    if (place < 0 || place + offset < 0 || place + offset >= items.size())
        return;
    std::swap(items[place], items[place + offset]);
}

template <typename T>
void flip(std::set<T>& set, T item) {
    if (!set.erase(item))
        set.insert(item);
}

} // namespace

NotchLayoutDraft NotchLayoutDraft::from(const IslandNotchOptions& options) {
    const IslandBehavior behavior = IslandBehavior::from(options);
    NotchLayoutDraft draft;
    draft.tabs = behavior.tabOrder;
    draft.hiddenTabs = behavior.hiddenTabs;
    draft.calendar = behavior.calendar;
    draft.mirror = behavior.mirror;
    draft.hiddenActivities = behavior.hiddenActivities;
    draft.calls = options.calls;
    draft.dropTiles = notchDropTiles(options.dropTiles);
    return draft;
}

bool NotchLayoutDraft::showsTab(IslandTab tab) const {
    if (hiddenTabs.contains(tab))
        return false;
    if (tab == IslandTab::calendar)
        return calendar;
    if (tab == IslandTab::mirror)
        return mirror;
    return true;
}

bool NotchLayoutDraft::showsActivity(IslandActivityKind kind) const {
    if (hiddenActivities.contains(kind))
        return false;
    return kind != IslandActivityKind::call || calls.value_or(false);
}

void NotchLayoutDraft::toggleTab(IslandTab tab) {
    if (tab == IslandTab::now)
        return;
    bool* option = tab == IslandTab::calendar ? &calendar : tab == IslandTab::mirror ? &mirror : nullptr;
    if (hiddenTabs.erase(tab)) {
        if (option)
            *option = true;
    } else if (option && !*option) {
        *option = true;
    } else {
        hiddenTabs.insert(tab);
    }
}

void NotchLayoutDraft::toggleActivity(IslandActivityKind kind) {
    if (kind != IslandActivityKind::call) {
        flip(hiddenActivities, kind);
        return;
    }
    if (calls == true && !hiddenActivities.contains(kind)) {
        calls = false;
        hiddenActivities.insert(kind);
    } else {
        calls = true;
        hiddenActivities.erase(kind);
    }
}

void NotchLayoutDraft::toggleDropTile(NotchDropTile tile) {
    if (const qsizetype place = dropTiles.indexOf(tile); place >= 0) {
        if (dropTiles.size() > 1)
            dropTiles.removeAt(place);
    } else if (dropTiles.size() < mostDropTiles) {
        dropTiles.push_back(tile);
    }
}

void NotchLayoutDraft::moveTab(IslandTab tab, int offset) { moveItem(tabs, tab, offset); }

void NotchLayoutDraft::moveDropTile(NotchDropTile tile, int offset) { moveItem(dropTiles, tile, offset); }

NotchLayoutDraft::Saved NotchLayoutDraft::saved() const {
    Saved saved;
    for (IslandTab tab : tabs)
        saved.tabOrder << islandTabName(tab);
    for (IslandTab tab : allIslandTabs) {
        if (hiddenTabs.contains(tab))
            saved.hiddenTabs << islandTabName(tab);
    }
    saved.calendar = calendar;
    saved.mirror = mirror;
    for (IslandActivityKind kind : settingsOrder) {
        if (hiddenActivities.contains(kind))
            saved.hiddenActivities << islandActivityKindName(kind);
    }
    saved.calls = calls;
    for (NotchDropTile tile : dropTiles)
        saved.dropTiles << notchDropTileName(tile);
    return saved;
}

} // namespace talvorn
