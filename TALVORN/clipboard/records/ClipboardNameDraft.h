#pragma once

#include <QString>
#include <QUuid>
#include <optional>

namespace talvorn {

// The collection name editor the records view opened: a new collection (no `collection`) or a rename.
struct ClipboardNameDraft {
    QUuid id;
    std::optional<QUuid> collection;
    QUuid revision;
    // The name the editor starts with.
    QString name;
};

} // namespace talvorn
