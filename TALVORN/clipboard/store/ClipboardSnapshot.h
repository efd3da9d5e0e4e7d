#pragma once

#include "TALVORN/clipboard/store/ClipboardContext.h"
#include "TALVORN/clipboard/store/ClipboardRawPayload.h"

#include <QUuid>

namespace talvorn {

// The result of one clipboard read.
struct ClipboardSnapshot {
    qint64 changeCount = 0;
    ClipboardContext context;
    // The reader's focus revision at the time of the read.
    QUuid focusRevision;
    ClipboardRawPayload payload;
};

} // namespace talvorn
