/*
 * Converts the retention choice to its stored word and back, and drops items that have outlived
 * it. shelfRetention() looks for the choice whose storedText() equals the given text, so one set
 * of words serves both directions; unknown text gives nullopt, and case matters.
 */
#include "TALVORN/files/shelf/ShelfRetention.h"

namespace talvorn {

QString storedText(ShelfRetention retention) {
    switch (retention) {
    case ShelfRetention::always:
        return QStringLiteral("forever");
    case ShelfRetention::hour:
        return QStringLiteral("hour");
    case ShelfRetention::day:
        return QStringLiteral("day");
    case ShelfRetention::week:
        return QStringLiteral("week");
    }
    return QStringLiteral("forever");
}

std::optional<ShelfRetention> shelfRetention(const QString& text) {
    for (ShelfRetention retention : {ShelfRetention::always, ShelfRetention::hour, ShelfRetention::day, ShelfRetention::week})
        if (storedText(retention) == text)
            return retention;
    return std::nullopt;
}

ShelfClearing clearExpired(double now, ShelfRetention retention, QList<ShelfCollection> collections) {
    double limit = 0;
    switch (retention) {
    case ShelfRetention::always:
        return ShelfClearing{std::move(collections), 0};
    case ShelfRetention::hour:
        limit = 3'600;
        break;
    case ShelfRetention::day:
        limit = 86'400;
        break;
    case ShelfRetention::week:
        limit = 604'800;
        break;
    }
    qsizetype removed = 0;
    // The limit itself already counts as expired: with hour, an item added at 1,000 goes at 4,600,
    // since 3,600 >= 3,600. An addedAt later than `now` gives a negative age, so that item stays.
    for (ShelfCollection& collection : collections)
        removed += collection.items.removeIf(
            [&](const ShelfItem& item) { return item.pinned != true && now - item.addedAt >= limit; });
    return ShelfClearing{std::move(collections), removed};
}

} // namespace talvorn
