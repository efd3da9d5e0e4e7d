#pragma once

#include "TALVORN/apps/inventory/InstalledApplication.h"
#include "TALVORN/apps/page/AppFacts.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// The Apps page's derived lists and texts: pure functions of the inventory, the facts and the moment,
// recomputed whenever the page is drawn. Every sort is stable: equal keys keep the inventory's order.
struct AppsPageLists {
    enum class Order { name, size, recent };

    static constexpr int searchLimit = 20;
    static constexpr int recentLimit = 10;
    static constexpr int largestLimit = 6;
    static constexpr qint64 unusedSeconds = 7'776'000;

    using Facts = QHash<QString, AppFacts>;

    static QString orderRawValue(Order order);
    static std::optional<Order> orderFromRawValue(const QString& raw);

    // "Open now", "Used <relative date>", and for an unknown last use "Not opened yet" where last use is
    // recorded and "Last use unknown" where this computer records none.
    static QString useCaption(const AppFacts& facts, const QDateTime& now, bool knowsLastUse);
    static QString relativeDate(const QDateTime& date, const QDateTime& now);
    // The file-manager byte count, "—" when unknown.
    static QString sizeText(const AppFacts& facts);
    static QString searchDetail(const InstalledApplication& app, const AppFacts& facts, const QDateTime& now, bool knowsLastUse);

    // Name or id containing the query (case and accents ignored), at most 20, in inventory order.
    static QList<InstalledApplication> search(const QList<InstalledApplication>& apps, const QString& query);
    static QList<InstalledApplication> recentlyUsed(const QList<InstalledApplication>& apps, const Facts& facts);
    static QList<InstalledApplication> largest(const QList<InstalledApplication>& apps, const Facts& facts);
    // Share of each row's size against the first row's (against 1 when that is unknown or under 2 bytes).
    static double sizeShare(const AppFacts& facts, const AppFacts& first);
    // Known last use earlier than 90 days ago, not the system's, largest first.
    static QList<InstalledApplication> notOpenedLately(const QList<InstalledApplication>& apps, const Facts& facts,
                                                       const QDateTime& now);
    static QList<InstalledApplication> ordered(const QList<InstalledApplication>& apps, const Facts& facts, Order order);
    static qint64 totalSize(const QList<InstalledApplication>& apps, const Facts& facts);
};

} // namespace talvorn
