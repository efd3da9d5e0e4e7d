/*
 * Turns the clean paste totals into JSON bytes and back. Reading is all or nothing: bytes that
 * don't parse, or one missing or non-integer total, give no value at all.
 */
#include "TALVORN/clipboard/cleanpaste/CleanPasteStats.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace talvorn {

QByteArray CleanPasteStats::toJson() const {
    // QJsonObject would sort its keys and put invisible before trackers; joining the text by hand
    // keeps the declared order.
    return QByteArray("{\"copies\":") + QByteArray::number(copies) + ",\"trackers\":" + QByteArray::number(trackers)
           + ",\"invisible\":" + QByteArray::number(invisible) + ",\"redirects\":" + QByteArray::number(redirects)
           + "}";
}

std::optional<CleanPasteStats> CleanPasteStats::fromJson(const QByteArray& bytes) {
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto integer = [&object](const char* name) -> std::optional<qint64> {
        const QJsonValue value = object.value(QLatin1String(name));
        if (!value.isDouble())
            return std::nullopt;
        const double number = value.toDouble();
        // JSON numbers carry no integer type, so 3 and 3.0 pass while 3.5 is refused.
        if (std::floor(number) != number)
            return std::nullopt;
        return value.toInteger();
    };
    const auto copies = integer("copies");
    const auto trackers = integer("trackers");
    const auto invisible = integer("invisible");
    const auto redirects = integer("redirects");
    if (!copies || !trackers || !invisible || !redirects)
        return std::nullopt;
    return CleanPasteStats{*copies, *trackers, *invisible, *redirects};
}

} // namespace talvorn
