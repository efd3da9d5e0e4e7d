/*
 * Builds the island's Shelf tab and wires it to the application's Shelf. The Shelf's nested
 * collections are flattened into one list of entries, each carrying its item and collection ids,
 * and the actions hand those ids back to the controller. The actions look the controller up when
 * they run, through a guarded AppModel pointer, so they do nothing once the model or its Shelf is
 * gone. Each change of the Shelf rebuilds the whole list.
 */
#include "TALVORN/shell/model/IslandShelfPage.h"

#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/island/views/IslandShelfTab.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"

#include <QPointer>

namespace talvorn {

namespace {

QList<IslandShelfEntry> entriesOf(const ShelfController& shelf) {
    QList<IslandShelfEntry> entries;
    for (const ShelfCollection& collection : shelf.collections())
        for (const ShelfItem& item : collection.items) {
            IslandShelfEntry entry{collection.id, item.id, item.title};
            // A payload that is neither text nor link is taken to be a file reference. std::get
            // throws for anything else, so a further payload kind needs its own branch before this
            // one.
            if (const QString* text = std::get_if<QString>(&item.payload)) {
                entry.text = *text;
            } else if (const QUrl* link = std::get_if<QUrl>(&item.payload)) {
                entry.kind = IslandShelfEntry::Kind::link;
                entry.link = *link;
            } else {
                entry.kind = IslandShelfEntry::Kind::file;
                entry.path = std::get<ShelfFileReference>(item.payload).lastKnownPath;
            }
            entries.append(entry);
        }
    return entries;
}

} // namespace

QWidget* islandShelfPage(AppModel& model, const IslandTabActions& island,
                         const std::function<void(TalvornDestination)>& openMainWindow) {
    QPointer<AppModel> app(&model);
    const auto shelfOf = [app]() -> ShelfController* { return app ? app->shelf() : nullptr; };
    IslandShelfTab::Actions actions;
    actions.open = [shelfOf](const IslandShelfEntry& entry) {
        if (ShelfController* shelf = shelfOf())
            static_cast<void>(shelf->open(entry.id, entry.collection));
    };
    actions.copy = [app, shelfOf](const IslandShelfEntry& entry) {
        ShelfController* shelf = shelfOf();
        if (shelf && app->platform().pasteboard)
            static_cast<void>(shelf->copyItems({entry.id}, entry.collection, *app->platform().pasteboard));
    };
    // A removal the Shelf refuses (off, busy, unreadable) leaves the chip as it is.
    actions.remove = [shelfOf](const IslandShelfEntry& entry) {
        if (ShelfController* shelf = shelfOf())
            static_cast<void>(shelf->remove({entry.id}, entry.collection));
    };
    actions.keep = [app](const QList<QUrl>& urls) {
        QList<ShelfIncoming> values;
        for (const QUrl& url : urls)
            values.append(url);
        if (app)
            static_cast<void>(app->keepOnShelf(values));
    };
    actions.openShelf = [close = island.close, openMainWindow] {
        if (close)
            close();
        if (openMainWindow)
            openMainWindow(TalvornDestination::shelf);
    };
    auto* page = new IslandShelfTab(std::move(actions));
    // The bare page pointer is sound because page is also the connection's context: the connection
    // ends when the page is destroyed. Without a Shelf the list is emptied.
    const auto refresh = [page, shelfOf] {
        const ShelfController* shelf = shelfOf();
        page->setEntries(shelf ? entriesOf(*shelf) : QList<IslandShelfEntry>{});
    };
    // Filled once by hand, as the signal tells only of later changes.
    refresh();
    if (ShelfController* shelf = model.shelf())
        QObject::connect(shelf, &ShelfController::changed, page, refresh);
    return page;
}

} // namespace talvorn
