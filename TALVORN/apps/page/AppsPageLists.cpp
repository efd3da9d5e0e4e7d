/*
 * Turns the inventory's list and the facts table into filtered, sorted and shortened lists, and
 * single facts into display text. No state is kept and the clock is not read: the caller passes
 * the moment in. The list functions differ in how they treat a missing fact. Where it decides
 * membership, the application is dropped before sorting, so the comparison can read the value
 * directly; elsewhere it counts as zero or as the oldest date.
 */
#include "TALVORN/apps/page/AppsPageLists.h"

#include "TALVORN/kit/FileByteCount.h"

#include <algorithm>

namespace talvorn {

namespace {

// An application without an entry gets default facts, so callers need no separate test for a
// missing key.
AppFacts of(const AppsPageLists::Facts& facts, const InstalledApplication& app) { return facts.value(app.id()); }

// Case and accents ignored: decomposed, combining marks dropped, case folded.
QString folded(const QString& text) {
    // Decomposition splits an accented letter into its base and a combining mark, and the loop
    // drops the mark: "Café" becomes "cafe" after case folding. Compatibility forms such as the fi
    // ligature are split into plain letters too.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    return out.toCaseFolded();
}

// The unit must form its plural with a plain s: 1 gives "1 minute ago", 3 gives "3 minutes ago".
QString plural(qint64 count, const char* unit) {
    return QStringLiteral("%1 %2%3 ago").arg(count).arg(QLatin1String(unit)).arg(count == 1 ? "" : "s");
}

} // namespace

// These texts are also the labels of the page's order buttons, which AppsPageV2::setOrder compares
// with them.
QString AppsPageLists::orderRawValue(Order order) {
    switch (order) {
    case Order::name: return QStringLiteral("Name");
    case Order::size: return QStringLiteral("Size");
    case Order::recent: return QStringLiteral("Last Used");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<AppsPageLists::Order> AppsPageLists::orderFromRawValue(const QString& raw) {
    // Searching through orderRawValue keeps the two directions in agreement. A new order has to be
    // added to this list as well, and the match is exact, including case.
    for (Order order : {Order::name, Order::size, Order::recent})
        if (orderRawValue(order) == raw)
            return order;
    return std::nullopt;
}

QString AppsPageLists::relativeDate(const QDateTime& date, const QDateTime& now) {
    // Under a day, elapsed time decides: 5,400 seconds give "1 hour ago". Less than a minute, or a
    // date in the future, is raised to "1 minute ago".
    const qint64 seconds = date.secsTo(now);
    if (seconds < 3600)
        return plural(std::max<qint64>(1, seconds / 60), "minute");
    if (seconds < 86'400)
        return plural(seconds / 3600, "hour");
    // From a day on, local calendar dates count, not blocks of 24 hours. Of two spans of 26 hours,
    // Monday 10:00 to Tuesday 12:00 is "yesterday", while Monday 23:00 to Wednesday 01:00 is "2
    // days ago".
    const qint64 days = date.toLocalTime().date().daysTo(now.toLocalTime().date());
    if (days <= 1)
        return QStringLiteral("yesterday");
    if (days < 7)
        return plural(days, "day");
    // Days 7 to 13 are "last week"; after that whole weeks count, so 20 days give "2 weeks ago".
    if (days < 31)
        return days < 14 ? QStringLiteral("last week") : plural(days / 7, "week");
    // Days 31 to 61 are "last month"; 62 is the first to divide into two months of 30 days.
    if (days < 365)
        return days < 62 ? QStringLiteral("last month") : plural(days / 30, "month");
    return days < 730 ? QStringLiteral("last year") : plural(days / 365, "year");
}

QString AppsPageLists::useCaption(const AppFacts& facts, const QDateTime& now, bool knowsLastUse) {
    if (!facts.lastUsed)
        return knowsLastUse ? QStringLiteral("Not opened yet") : QStringLiteral("Last use unknown");
    // A date in the future gives a negative number and counts as open now. 59 seconds still do; 60
    // read "Used 1 minute ago".
    if (facts.lastUsed->secsTo(now) < 60)
        return QStringLiteral("Open now");
    return QStringLiteral("Used ") + relativeDate(*facts.lastUsed, now);
}

QString AppsPageLists::sizeText(const AppFacts& facts) {
    // A known size of zero is still formatted; the dash stands for an absent value.
    return facts.bytes ? fileByteCount(*facts.bytes) : QStringLiteral("\u2014");
}

QString AppsPageLists::searchDetail(const InstalledApplication& app, const AppFacts& facts, const QDateTime& now,
                                    bool knowsLastUse) {
    QStringList parts;
    // A missing version is left out with its separator, so the line is either "Version 2.1 · Used
    // yesterday" or just the use.
    if (!app.version.isEmpty() && app.version != InstalledApplication::unavailable())
        parts.append(QStringLiteral("Version ") + app.version);
    parts.append(useCaption(facts, now, knowsLastUse));
    return parts.join(QStringLiteral(" \u00B7 "));
}

QList<InstalledApplication> AppsPageLists::search(const QList<InstalledApplication>& apps, const QString& query) {
    QList<InstalledApplication> found;
    if (query.isEmpty())
        return found;
    // Names and ids are folded in the same way as the query, otherwise the comparison would miss
    // accents or case.
    const QString wanted = folded(query);
    for (const InstalledApplication& app : apps) {
        if (folded(app.name).contains(wanted) || folded(app.bundleID).contains(wanted))
            found.append(app);
        // One pass adds at most one application, so testing for equality is enough to stop at the
        // limit.
        if (found.size() == searchLimit)
            break;
    }
    return found;
}

QList<InstalledApplication> AppsPageLists::recentlyUsed(const QList<InstalledApplication>& apps, const Facts& facts) {
    QList<InstalledApplication> used;
    for (const InstalledApplication& app : apps)
        if (of(facts, app).lastUsed)
            used.append(app);
    std::stable_sort(used.begin(), used.end(), [&facts](const auto& a, const auto& b) {
        // Reading the optional without a test relies on the filter above having dropped unknown
        // dates.
        return *of(facts, a).lastUsed > *of(facts, b).lastUsed;
    });
    return used.mid(0, recentLimit);
}

QList<InstalledApplication> AppsPageLists::largest(const QList<InstalledApplication>& apps, const Facts& facts) {
    QList<InstalledApplication> sized;
    for (const InstalledApplication& app : apps)
        if (of(facts, app).bytes)
            sized.append(app);
    std::stable_sort(sized.begin(), sized.end(), [&facts](const auto& a, const auto& b) {
        return *of(facts, a).bytes > *of(facts, b).bytes;
    });
    return sized.mid(0, largestLimit);
}

double AppsPageLists::sizeShare(const AppFacts& facts, const AppFacts& first) {
    // With the first row at 800 MB, a row of 200 MB gets 0.25. Against the divisor 1 the share can
    // exceed 1; AppRow::fillWidth clamps it when drawing.
    const double divisor = first.bytes && *first.bytes >= 2 ? double(*first.bytes) : 1.0;
    return facts.bytes ? double(*facts.bytes) / divisor : 0.0;
}

QList<InstalledApplication> AppsPageLists::notOpenedLately(const QList<InstalledApplication>& apps, const Facts& facts,
                                                           const QDateTime& now) {
    // 7,776,000 seconds are 90 days of 86,400. A last use exactly at the cutoff is not included.
    const QDateTime cutoff = now.addSecs(-unusedSeconds);
    QList<InstalledApplication> unused;
    for (const InstalledApplication& app : apps) {
        const AppFacts known = of(facts, app);
        // An unknown last use keeps an application out, since there is no date to judge it by.
        if (!app.id().startsWith(QStringLiteral("/System/")) && app.updater != AppUpdater::system && known.lastUsed
            && *known.lastUsed < cutoff)
            unused.append(app);
    }
    std::stable_sort(unused.begin(), unused.end(), [&facts](const auto& a, const auto& b) {
        return of(facts, a).bytes.value_or(0) > of(facts, b).bytes.value_or(0);
    });
    return unused;
}

QList<InstalledApplication> AppsPageLists::ordered(const QList<InstalledApplication>& apps, const Facts& facts, Order order) {
    QList<InstalledApplication> list = apps;
    switch (order) {
    case Order::name:
        std::stable_sort(list.begin(), list.end(),
                         [](const auto& a, const auto& b) { return compareApplicationNames(a.name, b.name) < 0; });
        break;
    case Order::size:
        std::stable_sort(list.begin(), list.end(), [&facts](const auto& a, const auto& b) {
            // Unknown sizes count as zero and so sort to the end.
            return of(facts, a).bytes.value_or(0) > of(facts, b).bytes.value_or(0);
        });
        break;
    case Order::recent:
        std::stable_sort(list.begin(), list.end(), [&facts](const auto& a, const auto& b) {
            // The epoch stands in for an unknown date, which puts those applications after ones
            // used since 1970.
            const QDateTime past = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
            return of(facts, a).lastUsed.value_or(past) > of(facts, b).lastUsed.value_or(past);
        });
        break;
    }
    return list;
}

// Unknown sizes add nothing, so the sum is a lower bound until the facts are complete.
qint64 AppsPageLists::totalSize(const QList<InstalledApplication>& apps, const Facts& facts) {
    qint64 total = 0;
    for (const InstalledApplication& app : apps)
        total += of(facts, app).bytes.value_or(0);
    return total;
}

} // namespace talvorn
