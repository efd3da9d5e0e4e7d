#pragma once

#include <QSet>
#include <QString>
#include <QUuid>

namespace talvorn {

// A destructive change the records view asks the user to confirm, with the library revision it was
// asked at: confirming after the library changed is not possible.
struct ClipboardConfirmation {
    struct Action {
        enum class Case { items, collection, history, recovery };

        Case action = Case::history;
        // The records to remove (`items`).
        QSet<QUuid> items;
        // The collection to delete (`collection`).
        QUuid collection;

        static Action removing(QSet<QUuid> ids) { return {Case::items, std::move(ids), {}}; }
        static Action deleting(const QUuid& collection) { return {Case::collection, {}, collection}; }
        static Action clearingHistory() { return {Case::history, {}, {}}; }
        static Action resettingSavedData() { return {Case::recovery, {}, {}}; }

        friend bool operator==(const Action&, const Action&) = default;
    };

    // New for every dialog.
    QUuid id;
    QUuid revision;
    Action action;
    QString title;
    QString detail;
};

} // namespace talvorn
