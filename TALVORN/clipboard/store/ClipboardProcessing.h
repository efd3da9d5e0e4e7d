#pragma once

#include "TALVORN/clipboard/store/ClipboardEntry.h"
#include "TALVORN/clipboard/store/ClipboardError.h"
#include "TALVORN/clipboard/store/ClipboardRawPayload.h"

#include <QFuture>
#include <QList>
#include <expected>

namespace talvorn {

// The processor's two awaited operations, as the clipboard history controller holds them. Both run
// on the processor's own serial executor; cancelling the future stops the work at its next check and
// the future then ends cancelled, without a result.
class ClipboardProcessing {
public:
    virtual ~ClipboardProcessing() = default;

    virtual QFuture<std::expected<ClipboardPayload, ClipboardError>> makePayload(ClipboardRawPayload raw) = 0;
    virtual QFuture<std::expected<void, ClipboardError>> checkEntries(QList<ClipboardEntry> entries) = 0;
};

} // namespace talvorn
