#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

namespace talvorn {

// Running totals of clean paste over every rewrite of the clipboard, stored under
// "talvorn.cleanPaste.stats.v1".
struct CleanPasteStats {
    static constexpr const char* key = "talvorn.cleanPaste.stats.v1";

    qint64 copies = 0;
    qint64 trackers = 0;
    qint64 invisible = 0;
    qint64 redirects = 0;

    bool operator==(const CleanPasteStats&) const = default;

    // {"copies", "trackers", "invisible", "redirects"} in that order.
    QByteArray toJson() const;
    // All four keys required as integers; other keys are ignored.
    static std::optional<CleanPasteStats> fromJson(const QByteArray& bytes);
};

} // namespace talvorn
