#pragma once

#include <QList>
#include <QString>
#include <QUuid>
#include <memory>

namespace talvorn {

// The Shelf as it was when a hand-off was prepared, as the handing tool shows it; adding checks the
// Shelf against it again before anything changes.
struct ShelfHandOffReceipt {
    // One collection the items may go to.
    struct Collection {
        QUuid id;
        QString name;
        // A temporary collection clears its items when TALVORN quits.
        bool keepsItemsAfterRestart = false;
        friend bool operator==(const Collection&, const Collection&) = default;
    };

    // What the Shelf keeps of itself in a receipt, for its own check when the items come: opaque to
    // every other tool.
    class Snapshot {
    public:
        virtual ~Snapshot() = default;
    };

    // The Shelf's content revision: replaced whenever its contents are saved.
    QUuid revision;
    bool isEnabled = false;
    QList<Collection> collections;
    std::shared_ptr<const Snapshot> snapshot;
};

} // namespace talvorn
