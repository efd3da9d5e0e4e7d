#pragma once

#include "TALVORN/clipboard/cleanpaste/CleanPasteReport.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace talvorn {

// The outcome of cleaning one clipboard: what the controller writes back.
struct CleanPasteResult {
    QString text;
    // The cleaned text as rich text with its cleaned links, when links were kept.
    std::optional<QByteArray> rtf;
    // The cleaned text again when the copy was a single link.
    std::optional<QString> link;
    CleanPasteReport report;
};

} // namespace talvorn
