#pragma once

#include "TALVORN/clipboard/store/ClipboardImportItem.h"
#include "TALVORN/clipboard/store/ClipboardImportSource.h"

#include <QList>
#include <QString>

namespace talvorn {

// What one read of another application's history found: the copies that can come over, the records
// left out, and the older images left behind because newer ones used up what the history can hold.
struct ClipboardImportPreview {
    ClipboardImportSource source = ClipboardImportSource::maccy;
    QList<ClipboardImportItem> items;
    qint64 unsupported = 0;
    qint64 imagesLeftBehind = 0;

    qint64 textCount() const;
    qint64 imageCount() const;
    // Items at least `retentionHours` old at `now` (seconds since 2001-01-01 UTC).
    qint64 olderCount(double now, qint64 retentionHours) const;
    // "Maccy has 120 copies TALVORN can keep".
    QString headline() const;
    QString detailText(qint64 olderCount, qint64 maximumItems) const;
};

} // namespace talvorn
