#pragma once

#include "TALVORN/files/imagetools/ImageToolOptions.h"
#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/ImageToolError.h"

#include <QByteArray>

#include <expected>
#include <optional>

namespace talvorn {

// One picture made ready for export: encoded, read back and checked, with a small PNG of it.
struct PreparedImage {
    QByteArray data;
    QByteArray thumbnail; // PNG, longest edge at most 320 pixels
    qint64 width = 0;
    qint64 height = 0;
    std::optional<qint64> quality; // none for a lossless format
};

// One picture encoded as the options ask (format, longest edge, see-through parts), read back to
// check it, with its thumbnail. A see-through source refused by JPEG with transparency kept: `alpha`.
// Cancellation is asked before every rendering; once it says so the answer is `cancelled`. `known` is
// what an inspection of these very bytes found (an input read before and checked by its digest since),
// which spares inspecting them again.
std::expected<PreparedImage, ImageToolError> prepareImage(const QByteArray& bytes, const ImageToolOptions& options,
                                                          const ArchiveCancellation& cancellation = {},
                                                          const ImageToolInfo* known = nullptr);

} // namespace talvorn
