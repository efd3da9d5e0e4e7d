#pragma once

#include "TALVORN/vocabulary/ShelfError.h"
#include "TALVORN/vocabulary/ShelfHandOffItem.h"
#include "TALVORN/vocabulary/ShelfHandOffReceipt.h"

#include <QList>
#include <QObject>
#include <QUuid>
#include <expected>
#include <functional>

namespace talvorn {

// The Shelf as another tool hands it items after a review: a receipt of the Shelf as it is, the
// Shelf's rule for an item, and adding reviewed items when the Shelf is still as the receipt saw it.
// The Shelf's controller implements it and the shell hands it to the clipboard, which needs nothing
// else of the Shelf. Main thread: every call and every signal.
class ShelfHandOff : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // A receipt for a review: `disabled` while busy or quitting, `invalidLibrary` while the saved data
    // waits for recovery, `noCollection`, or `full` at the item limit.
    virtual std::expected<ShelfHandOffReceipt, ShelfError> handOffReceipt() const = 0;
    // The item is one the Shelf keeps: a title of 1 to 100 characters that is not blank; a text that
    // is not blank and at most 64 KiB of UTF-8, a safe web link, or a valid file reference; a finite date.
    virtual bool acceptsItem(const ShelfHandOffItem& item) const = 0;
    // Appends the items to the collection, all or none, when the Shelf is still as `receipt` recorded
    // it; switches the Shelf on through `enable` when the receipt found it off.
    virtual std::expected<void, ShelfError> addHandedOff(const QList<ShelfHandOffItem>& items,
                                                         const ShelfHandOffReceipt& receipt, const QUuid& collection,
                                                         const std::function<void()>& enable) = 0;

signals:
    // Any published state of the Shelf changed.
    void changed();
};

} // namespace talvorn
