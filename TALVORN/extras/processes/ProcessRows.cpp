/*
 * Orders, filters and exports the rows of the process list. One table ties each sort order to its
 * fixed text and serves the lookups in both directions as well as the list of all orders.
 * Filtering compares folded names and pid digits, and then sorts what is left with a single
 * comparison that settles ties by pid. The copy functions write one row, or the titles, as
 * tab-separated text.
 */
#include "TALVORN/extras/processes/ProcessRows.h"

#include "TALVORN/kit/ProcessTexts.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace talvorn {

namespace {

// The order here is the order allProcessSorts() returns. A new sort order needs an entry and a
// larger count; without one its text is empty and its text can't be read back.
constexpr std::array<std::pair<ProcessSort, const char*>, 6> raws{{
    {ProcessSort::cpu, "CPU"},
    {ProcessSort::memory, "Memory"},
    {ProcessSort::name, "Name"},
    {ProcessSort::pid, "PID"},
    {ProcessSort::read, "Disk Read"},
    {ProcessSort::write, "Disk Write"},
}};

// Case and accents folded away, as a search field matches: "Café" finds "cafe".
QString folded(const QString& text) {
    // The decomposition splits "é" into "e" and a combining accent, which the loop then drops; it
    // also turns the ligature "ﬁ" into "fi".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing)
            kept.append(c);
    return kept.toCaseFolded();
}

// Names as people sort them in the user's language: case and accents second, digits by their value
// ("App 9" before "App 10"). Made again when the language changes.
const QCollator& nameCollator() {
    // Kept between calls because a sort compares names many times, and one per thread, so no lock
    // is needed. The reference returned holds until a call on the same thread finds another
    // locale.
    thread_local std::optional<QCollator> collator;
    const QLocale locale;
    if (!collator || collator->locale() != locale) {
        collator.emplace(locale);
        // A new collator starts with default settings, so both options are set after every
        // rebuild.
        collator->setCaseSensitivity(Qt::CaseInsensitive);
        collator->setNumericMode(true);
    }
    return *collator;
}

std::optional<double> valueOf(ProcessSort sort, const ProcessMetric& row) {
    switch (sort) {
    case ProcessSort::cpu:
        return row.cpu;
    case ProcessSort::read:
        return row.read;
    case ProcessSort::write:
        return row.write;
    default:
        return std::nullopt;
    }
}

} // namespace

QString rawValue(ProcessSort sort) {
    for (const auto& [each, raw] : raws)
        if (each == sort)
            return QString::fromLatin1(raw);
    return {};
}

std::optional<ProcessSort> processSortFrom(const QString& raw) {
    for (const auto& [each, text] : raws)
        if (raw == QLatin1String(text))
            return each;
    return std::nullopt;
}

QList<ProcessSort> allProcessSorts() {
    QList<ProcessSort> sorts;
    for (const auto& entry : raws)
        sorts.append(entry.first);
    return sorts;
}

// A strict ordering, as the sort requires: a row never precedes itself. Equal values fall back to
// the lower pid in both directions, so rows with the same value don't trade places between samples
// or when the direction flips.
bool precedes(ProcessSort sort, const ProcessMetric& a, const ProcessMetric& b, bool descending) {
    const qint32 pidA = a.id.pid;
    const qint32 pidB = b.id.pid;
    switch (sort) {
    case ProcessSort::cpu:
    case ProcessSort::read:
    case ProcessSort::write: {
        const std::optional<double> x = valueOf(sort, a);
        const std::optional<double> y = valueOf(sort, b);
        // Rows without a value come last whether ascending or descending. If both lack one, both
        // count as 0 below and the pid decides.
        if (x.has_value() != y.has_value())
            return x.has_value();
        const double left = x.value_or(0);
        const double right = y.value_or(0);
        if (left == right)
            return pidA < pidB;
        return descending ? left > right : left < right;
    }
    case ProcessSort::memory:
        if (a.footprint == b.footprint)
            return pidA < pidB;
        return descending ? a.footprint > b.footprint : a.footprint < b.footprint;
    case ProcessSort::name: {
        // Names that differ only in case, such as "App" and "app", can compare as 0 and then go by
        // pid.
        const int order = nameCollator().compare(a.name, b.name);
        if (order == 0)
            return pidA < pidB;
        return descending ? order > 0 : order < 0;
    }
    case ProcessSort::pid:
        if (pidA == pidB)
            return false;
        return descending ? pidA > pidB : pidA < pidB;
    }
    return false;
}

QString copyLine(const ProcessMetric& row) {
    QString name = row.name;
    // A tab or line break inside a name would split the row: "a", tab, "b" becomes "a b", which
    // keeps six columns on one line.
    for (const QChar c : {QLatin1Char('\t'), QLatin1Char('\n'), QLatin1Char('\r')})
        name.replace(c, QLatin1Char(' '));
    // The columns must stay in the order of the titles in copyHeader().
    return QStringList{name,
                       QString::number(row.id.pid),
                       row.cpuText(),
                       processMemoryText(row.footprint),
                       processRateText(row.read),
                       processRateText(row.write)}
        .join(QLatin1Char('\t'));
}

QString copyHeader() {
    return QStringLiteral("Process\tPID\tCPU (100% = one logical processor)\tMemory (physical footprint)\t"
                          "Disk read (bytes/s)\tDisk write (bytes/s)");
}

QList<ProcessMetric> filteredAndSorted(const QList<ProcessMetric>& rows, const QString& query,
                                       ProcessSort sort, bool descending) {
    const QString trimmed = query.trimmed();
    QList<ProcessMetric> kept;
    // A query of nothing but spaces keeps every row.
    if (trimmed.isEmpty()) {
        kept = rows;
    } else {
        // Both sides are folded, the query just once. The pid matches on any part of its digits:
        // "12" finds 312 and 1200.
        const QString wanted = folded(trimmed);
        for (const ProcessMetric& row : rows)
            if (folded(row.name).contains(wanted) || QString::number(row.id.pid).contains(trimmed))
                kept.append(row);
    }
    std::stable_sort(kept.begin(), kept.end(), [&](const ProcessMetric& a, const ProcessMetric& b) {
        return precedes(sort, a, b, descending);
    });
    return kept;
}

} // namespace talvorn
