#pragma once

#include "TALVORN/clipboard/store/ClipboardContext.h"
#include "TALVORN/clipboard/store/ClipboardKind.h"
#include "TALVORN/clipboard/store/ClipboardPayload.h"

#include <QString>
#include <QUuid>
#include <optional>

namespace talvorn {

// One saved copy. A record with a collection is a favorite: always saved, never removed by history
// cleanup.
struct ClipboardEntry {
    static constexpr qint64 titleByteLimit = 512;

    QUuid id;
    QString title;
    ClipboardPayload payload;
    // Seconds since 2001-01-01 00:00:00 UTC (ClipboardDate).
    double createdAt = 0;
    std::optional<ClipboardContext> context;
    std::optional<QUuid> collectionID;

    bool isFavorite() const { return collectionID.has_value(); }
    bool isValid() const;
    // A history record of a link shows the link's own title, whatever its stored title says.
    QString displayTitle() const;
    // Every white-space separated piece of `query` is found, folded, in the title, the payload's
    // search text or the source application's name or identifier; and the payload is of `kind`.
    bool matches(const QString& query, std::optional<ClipboardKind> kind = std::nullopt) const;

    friend bool operator==(const ClipboardEntry&, const ClipboardEntry&) = default;
};

} // namespace talvorn
