#pragma once

#include "TALVORN/clipboard/store/ClipboardCopyFormat.h"
#include "TALVORN/clipboard/store/ClipboardEntry.h"
#include "TALVORN/clipboard/store/ClipboardError.h"

#include <QList>
#include <QUrl>
#include <expected>

namespace talvorn {

namespace platform {
class Pasteboard;
}

// Puts chosen records back on the clipboard: each in its own kind, or joined into one text. Nothing
// is inserted into another application, and no marker is added: history skips the copy only because
// its controller takes the new change count as seen.
class ClipboardCopy final {
public:
    static constexpr qsizetype fileURLLimit = 200;

    ClipboardCopy() = delete;

    // `fileURLs`: the files of the records, in record order, already resolved and checked.
    static std::expected<void, ClipboardError> copyRecords(const QList<ClipboardEntry>& records, ClipboardCopyFormat format,
                                                           const QString& separator, const QList<QUrl>& fileURLs,
                                                           platform::Pasteboard& board);
    // The clipboard's types for one plain text.
    static void addText(QList<std::pair<QString, QByteArray>>& entries, const QString& text);
};

} // namespace talvorn
