/*
 * Checks how process rows are ordered and filtered for display. Small rows go through
 * filteredAndSorted, and only the resulting pids are compared, which makes each expected order
 * short to read. The sort names are checked for an exact round trip through their text, and
 * precedes is also called directly for a property that sorted output alone wouldn't show.
 */
#include "TALVORN/extras/processes/ProcessRows.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Leaves the write rate unset and derives the second part of the id from the pid, so different
// pids give different ids.
ProcessMetric row(qint32 pid, const QString& name, std::optional<double> cpu = std::nullopt, quint64 footprint = 0,
                  std::optional<double> read = std::nullopt) {
    ProcessMetric metric;
    metric.id = {pid, quint64(pid) * 10};
    metric.name = name;
    metric.cpu = cpu;
    metric.footprint = footprint;
    metric.read = read;
    return metric;
}

QList<qint32> pids(const QList<ProcessMetric>& rows) {
    QList<qint32> found;
    for (const ProcessMetric& metric : rows)
        found.append(metric.id.pid);
    return found;
}

TEST(ProcessRowsTest, SortsHaveTheirRawValuesInOrderAndNoOtherTextMakesOne) {
    EXPECT_EQ(allProcessSorts(), (QList<ProcessSort>{ProcessSort::cpu, ProcessSort::memory, ProcessSort::name, ProcessSort::pid,
                                                     ProcessSort::read, ProcessSort::write}));
    for (const ProcessSort sort : allProcessSorts())
        EXPECT_EQ(processSortFrom(rawValue(sort)), sort) << rawValue(sort).toStdString();
    EXPECT_EQ(rawValue(ProcessSort::read), QStringLiteral("Disk Read"));
    // A text that differs from a raw value only in case gives no sort at all, rather than a
    // default one.
    EXPECT_EQ(processSortFrom(QStringLiteral("cpu")), std::nullopt) << "the match is case-sensitive";
    EXPECT_EQ(processSortFrom(QStringLiteral("Disk read")), std::nullopt);
}

// Each sort in both directions: rows with a value before rows without, equal values by pid ascending;
// names in the user's language (here English: "Ångström" among the a's, "app 9" before "app 10").
TEST(ProcessRowsTest, EachSortOrdersBothWaysWithTiesByPidAndMissingValuesLast) {
    // Keeps the current default locale so it can be put back at the end; the name order depends on
    // the default, which the whole process shares.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Pid 40 comes before 30 here although both have equal CPU and memory, so a sort that merely
    // kept the input order would fail the tie cases. Pid 20 has a CPU share of 0.0, which is a
    // value and sorts ahead of the missing one of pid 12.
    const QList<ProcessMetric> rows{row(40, QStringLiteral("beta"), 0.5, 300, 10),  row(12, QStringLiteral("Alpha"), std::nullopt, 100),
                                    row(30, QStringLiteral("app 10"), 0.5, 300, 5), row(20, QStringLiteral("app 9"), 0.0, 200),
                                    row(50, QStringLiteral("Ångström"), 1.5, 50)};
    struct Case {
        ProcessSort sort;
        bool descending;
        QList<qint32> order;
    };
    // Reversing the direction isn't the same as reversing the list: for CPU, 30 stays before 40
    // and 12 stays last both ways. Names have no ties or gaps here, so their two orders do mirror
    // each other.
    const QList<Case> cases{
        {ProcessSort::cpu, false, {20, 30, 40, 50, 12}},
        {ProcessSort::cpu, true, {50, 30, 40, 20, 12}},
        {ProcessSort::memory, false, {50, 12, 20, 30, 40}},
        {ProcessSort::memory, true, {30, 40, 20, 12, 50}},
        {ProcessSort::pid, false, {12, 20, 30, 40, 50}},
        {ProcessSort::pid, true, {50, 40, 30, 20, 12}},
        {ProcessSort::read, false, {30, 40, 12, 20, 50}},
        {ProcessSort::read, true, {40, 30, 12, 20, 50}},
        {ProcessSort::name, false, {12, 50, 20, 30, 40}},
        {ProcessSort::name, true, {40, 30, 20, 50, 12}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pids(filteredAndSorted(rows, {}, c.sort, c.descending)), c.order)
            << rawValue(c.sort).toStdString() << (c.descending ? " descending" : " ascending");
    // A row must not precede itself in either direction. Standard sorting algorithms require a
    // strict order, and a descending comparison made by negating the ascending one would break it
    // for equal rows.
    EXPECT_FALSE(precedes(ProcessSort::pid, rows.at(0), rows.at(0), false)) << "strict";
    EXPECT_FALSE(precedes(ProcessSort::cpu, rows.at(0), rows.at(0), true));
    QLocale::setDefault(before);
}

TEST(ProcessRowsTest, TheQueryMatchesNamesIgnoringCaseAndAccentsOrDigitsOfThePid) {
    const QList<ProcessMetric> rows{row(4120, QStringLiteral("Café Helper")), row(77, QStringLiteral("cafeteria")),
                                    row(412, QStringLiteral("pulseaudio")), row(9, QStringLiteral("Xorg"))};
    // The spaces and the line feed around the query are trimmed before matching, and the plain E
    // finds the accented é.
    EXPECT_EQ(pids(filteredAndSorted(rows, QStringLiteral("  CAFE\n"), ProcessSort::pid, false)), (QList<qint32>{77, 4120}));
    // Part of a pid is enough: 412 finds both 412 and 4120, though neither name contains those
    // digits.
    EXPECT_EQ(pids(filteredAndSorted(rows, QStringLiteral("412"), ProcessSort::pid, true)), (QList<qint32>{4120, 412}));
    // A query of nothing but whitespace counts as no query, so every row stays.
    EXPECT_EQ(pids(filteredAndSorted(rows, QStringLiteral(" \t"), ProcessSort::pid, false)), (QList<qint32>{9, 77, 412, 4120}));
    EXPECT_TRUE(filteredAndSorted(rows, QStringLiteral("zsh"), ProcessSort::name, false).isEmpty());
}

} // namespace
} // namespace talvorn
