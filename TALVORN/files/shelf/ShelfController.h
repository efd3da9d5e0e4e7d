#pragma once

#include "TALVORN/files/shelf/ShelfCollection.h"
#include "TALVORN/files/shelf/ShelfError.h"
#include "TALVORN/files/shelf/ShelfOutputDestinationReceipt.h"

#include <QList>
#include <QObject>
#include <QUuid>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn {

// The Shelf's contents as other tools hand items to it: its collections, whether it is on, and the
// guarded adding of reviewed items. Only what those hand-offs need; saving goes through the `save`
// that the Shelf's own store provides. Main thread only.
class ShelfController final : public QObject {
    Q_OBJECT

public:
    using Save = std::function<std::expected<void, ShelfError>(const QList<ShelfCollection>& collections)>;

    explicit ShelfController(Save save, QList<ShelfCollection> collections = {}, QObject* parent = nullptr);

    bool isEnabled() const { return m_isEnabled; }
    bool isBusy() const { return m_isBusy; }
    bool isTerminating() const { return m_terminating; }
    // The saved data could not be read and waits for recovery.
    bool needsRecovery() const { return m_needsRecovery; }
    const QList<ShelfCollection>& collections() const { return m_collections; }
    const QUuid& revision() const { return m_revision; }
    const std::optional<QString>& message() const { return m_message; }
    // Asks the Shelf's views to show a collection; a new generation for every request.
    const std::optional<QUuid>& requestedCollectionID() const { return m_requestedCollectionID; }
    const QUuid& requestGeneration() const { return m_requestGeneration; }

    void setEnabled(bool on);
    void setBusy(bool busy);
    void setTerminating(bool terminating);
    void setNeedsRecovery(bool on);

    // A snapshot for a hand-off: `disabled` while busy or quitting, `invalidLibrary` while the saved
    // data waits for recovery, `noCollection`, or `full` at 200 items.
    std::expected<ShelfOutputDestinationReceipt, ShelfError> outputDestinationReceipt() const;
    // Appends `items` to the collection when the Shelf is still as `receipt` recorded it; switches the
    // Shelf on through `enable` when the receipt found it off. Nothing changes before the save except
    // through `enable`.
    std::expected<void, ShelfError> addReviewedItems(const QList<ShelfItem>& items,
                                                     const ShelfOutputDestinationReceipt& receipt,
                                                     const QUuid& collection, const std::function<void()>& enable);

signals:
    void changed();

private:
    static qsizetype itemCount(const QList<ShelfCollection>& collections);

    Save m_save;
    bool m_isEnabled = false;
    bool m_isBusy = false;
    bool m_terminating = false;
    bool m_needsRecovery = false;
    QList<ShelfCollection> m_collections;
    QUuid m_revision = QUuid::createUuid();
    std::optional<QString> m_message;
    std::optional<QUuid> m_requestedCollectionID;
    QUuid m_requestGeneration;
};

} // namespace talvorn
