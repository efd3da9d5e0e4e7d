#pragma once

#include "TALVORN/clipboard/store/ClipboardImportItem.h"
#include "TALVORN/clipboard/store/ClipboardImportSource.h"
#include "TALVORN/clipboard/store/ClipboardPreferences.h"

#include <QList>
#include <QUuid>
#include <functional>
#include <optional>

namespace talvorn {

// What the import sheet needs of the clipboard history controller. Main thread only.
class ClipboardHistoryImporting {
public:
    virtual ~ClipboardHistoryImporting() = default;

    // The history preferences now in force.
    virtual ClipboardPreferences preferences() const = 0;
    // Starts the import job and answers its handle; nothing when the history is off, not loaded or
    // busy, in which case nothing starts. `completion` runs on the main thread with the number of
    // copies added once the job has committed them or found nothing new (0), and on no other outcome.
    virtual std::optional<QUuid> importHistory(ClipboardImportSource source, const QList<ClipboardImportItem>& items,
                                               qint64 unsupported, qint64 imagesLeftBehind,
                                               std::function<void(qint64 added)> completion) = 0;
};

} // namespace talvorn
