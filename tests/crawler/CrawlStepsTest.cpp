#include "tests/crawler/CrawlSteps.h"

#include <gtest/gtest.h>

namespace talvorn::crawl {
namespace {

bool same(const QList<Step>& a, const QList<Step>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].window != b[i].window || a[i].name != b[i].name || a[i].role != b[i].role)
            return false;
    return true;
}

// A finding's printed steps are what its replay presses: names a user gives (a note's first line and
// the line after it, a file named with the line's own separators) come back whole and in order.
TEST(CrawlReplayLine, EveryNameComesBackWholeFromItsPrintedLine) {
    const QList<QList<Step>> walks{
        {{QStringLiteral("Shelf"), QStringLiteral("Größe 東京, Open in File Manager"), QStringLiteral("push button")},
         {QStringLiteral("Shelf"), QStringLiteral("Escape"), QStringLiteral("key")}},
        {{QStringLiteral("Notes"), QStringLiteral("Shopping\nnow · - milk - bread"), QStringLiteral("list item")},
         {QStringLiteral("Notes"), QStringLiteral("Shopping\nnow · - milk - bread"), QStringLiteral("menu of list item")}},
        {{QStringLiteral("a;b|c"), QStringLiteral("x;y|z\\n\\"), QStringLiteral("tree item")},
         {QString(), QString(), QStringLiteral("text #1")}},
    };
    for (const QList<Step>& walk : walks) {
        const QString line = replayLine(walk);
        EXPECT_TRUE(same(replayedSteps(line), walk)) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1Char('\n'))) << line.toStdString();
    }
    // A line printed before names were escaped still replays.
    const QList<Step> old = replayedSteps(QStringLiteral("Shelf|page tab|Shelf;Shelf|push button|Receipts, Open in File Manager;broken"));
    EXPECT_TRUE(same(old, {{QStringLiteral("Shelf"), QStringLiteral("Shelf"), QStringLiteral("page tab")},
                           {QStringLiteral("Shelf"), QStringLiteral("Receipts, Open in File Manager"), QStringLiteral("push button")}}));
}

TEST(CrawlReplayLine, ARowsMenuIsAStepOfItsOwnAndOnlyRowsHaveOne) {
    EXPECT_EQ(rowOfMenuRole(rowMenuRole(QStringLiteral("table cell"))), QStringLiteral("table cell"));
    EXPECT_TRUE(rowOfMenuRole(QStringLiteral("menu of push button")).isEmpty());
    EXPECT_TRUE(rowOfMenuRole(QStringLiteral("list item")).isEmpty());
    for (const char* row : {"list item", "table cell", "tree item"})
        EXPECT_TRUE(pressable(QString::fromLatin1(row)) && isRow(QString::fromLatin1(row))) << row;
}

} // namespace
} // namespace talvorn::crawl
