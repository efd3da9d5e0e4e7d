/*
 * Checks the rules on duplicate groups that need no scan: which copy to keep, how groups and paths
 * are ordered, how extra bytes are summed, and how a review becomes CSV text. Files are made up by
 * a small helper, put into groups and snapshots by hand, and passed to the function under test.
 * The tests share no state, and only the last one writes to disk.
 */
#include "TALVORN/files/duplicates/DuplicateModel.h"
#include "TALVORN/files/duplicates/DuplicateReportDocument.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace talvorn {
namespace {

// Birth comes before modification in the arguments, and the birth nanoseconds come last, after the
// size.
DuplicateFile file(const QString& path, qint64 birth = 0, qint64 modified = 0, qint64 size = 10, qint64 birthNanos = 0) {
    DuplicateFileStamp stamp;
    stamp.birthSeconds = birth;
    stamp.birthNanoseconds = birthNanos;
    stamp.modifiedSeconds = modified;
    stamp.size = size;
    return DuplicateFile{path, stamp};
}

TEST(DuplicateModelTest, KeepRulesPreferStrictlyWithTheirTieBreaks) {
    struct Case {
        DuplicateKeepRule rule;
        QList<DuplicateFile> files;
        QString kept;
    };
    // For the shortest path, fewer folders count before fewer characters: "abcdefgh/x" has two
    // parts and beats "a/b/c" with three, though it is twice as long. At equal depth the
    // characters decide, 7 against 8 for "b/x.txt". The accented case has 3 UTF-16 units, as many
    // as "abc"; counted in units it would tie, and "abc" would win by sorting first.
    const QList<Case> cases{
        // Equal whole seconds: the nanoseconds are not looked at, the path that sorts first wins.
        {DuplicateKeepRule::oldest, {file("b", 5, 0, 10, 1), file("a", 5, 0, 10, 900)}, "a"},
        {DuplicateKeepRule::oldest, {file("b", 4), file("a", 5)}, "b"},
        // The newest looks at modification, not birth.
        {DuplicateKeepRule::newest, {file("a", 100, 1), file("b", 1, 9)}, "b"},
        {DuplicateKeepRule::newest, {file("b", 0, 9), file("a", 0, 9)}, "a"},
        {DuplicateKeepRule::shortestPath, {file("a/bb.txt"), file("b/x.txt")}, "b/x.txt"},
        {DuplicateKeepRule::shortestPath, {file("a/b/c"), file("abcdefgh/x")}, "abcdefgh/x"},
        {DuplicateKeepRule::shortestPath, {file("a/xy"), file("b/zw")}, "a/xy"},
        // Characters as people count them: e and a combining accent are one.
        {DuplicateKeepRule::shortestPath, {file("abc"), file(QStringLiteral("e\u0301e"))}, QStringLiteral("e\u0301e")},
        {DuplicateKeepRule::oldest, {file("only")}, "only"},
    };
    for (const Case& c : cases) {
        const auto kept = pickKeeper(c.rule, c.files);
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->relativePath, c.kept) << toString(c.rule).toStdString();
    }
    // An empty list has no keeper, and rule names are matched with their exact case.
    EXPECT_FALSE(pickKeeper(DuplicateKeepRule::newest, {}).has_value());
    EXPECT_EQ(duplicateKeepRule(QStringLiteral("shortestPath")), DuplicateKeepRule::shortestPath);
    EXPECT_FALSE(duplicateKeepRule(QStringLiteral("Oldest")).has_value());
}

TEST(DuplicateModelTest, GroupsAreOrderedByExtraBytesThenByIdAsTextAndTotalsSaturate) {
    const QString sum(64, QLatin1Char('a'));
    // With no files there is no size to take, so the id starts with 0.
    EXPECT_EQ(DuplicateGroup::makeID(sum, {}), QStringLiteral("0:") + sum);
    const DuplicateGroup three{sum, {file("a", 0, 0, 10), file("b", 0, 0, 10), file("c", 0, 0, 10)}};
    EXPECT_EQ(three.id(), QStringLiteral("10:") + sum);
    DuplicateSnapshot snapshot;
    EXPECT_EQ(snapshot.reclaimableTotals(), 0);
    snapshot.groups = {three};
    // One copy is always kept, so three files of 10 bytes give 2 × 10 = 20.
    EXPECT_EQ(snapshot.reclaimableTotals(), 20);

    // Equal extra bytes (10 × 9 and 9 × 10): "10:…" sorts before "9:…" as text.
    const DuplicateGroup tens{sum, {file("a", 0, 0, 10), file("b", 0, 0, 10)}};
    EXPECT_TRUE(DuplicateGroup::reviewOrder(three, tens));
    const DuplicateGroup tenOfNine{sum, QList<DuplicateFile>(11, file("x", 0, 0, 9))};
    const DuplicateGroup nineOfTen{sum, QList<DuplicateFile>(10, file("x", 0, 0, 10))};
    EXPECT_EQ(tenOfNine.extraBytes(), nineOfTen.extraBytes());
    // Checked both ways round because a sort needs a strict order: exactly one of the two may come
    // first.
    EXPECT_TRUE(DuplicateGroup::reviewOrder(nineOfTen, tenOfNine));
    EXPECT_FALSE(DuplicateGroup::reviewOrder(tenOfNine, nineOfTen));

    // This is 2^62. Two extra copies add up to 2^63, one more than a qint64 can hold, so the
    // product must stop at the maximum instead of wrapping to a negative number.
    const qint64 huge = std::numeric_limits<qint64>::max() / 2 + 1;
    const DuplicateGroup overflowing{sum, {file("a", 0, 0, huge), file("b", 0, 0, huge), file("c", 0, 0, huge)}};
    EXPECT_EQ(overflowing.extraBytes(), std::numeric_limits<qint64>::max());
    snapshot.groups = {overflowing, three};
    // The sum across groups is capped as well: the first group is already at the maximum, and 20
    // more must not wrap it.
    EXPECT_EQ(snapshot.reclaimableTotals(), std::numeric_limits<qint64>::max());
    EXPECT_TRUE(DuplicateGroup::reviewOrder(overflowing, three));
    // By extra bytes: the maximum, 90, 90, 20 and 10, with the two nineties settled by id.
    const QList<DuplicateGroup> ranked{overflowing, nineOfTen, tenOfNine, three, tens};
    EXPECT_EQ(DuplicateGroup::inReviewOrder({tens, tenOfNine, three, overflowing, nineOfTen}), ranked);
}

TEST(DuplicateModelTest, RemovingFilesDropsGroupsLeftWithOneAndKeepsTheRest) {
    DuplicateSnapshot snapshot;
    snapshot.issueCount = 3;
    snapshot.groups = {DuplicateGroup{"x", {file("a"), file("b"), file("c")}}, DuplicateGroup{"y", {file("d"), file("e")}}};
    // The first group keeps a and c. The second is left with d alone, which is no longer a
    // duplicate, so the group goes. The issue count belongs to the scan and is carried over.
    const DuplicateSnapshot after = snapshot.removing({QStringLiteral("b"), QStringLiteral("e")});
    ASSERT_EQ(after.groups.size(), 1);
    EXPECT_EQ(after.groups[0].files, (QList<DuplicateFile>{file("a"), file("c")}));
    EXPECT_EQ(after.issueCount, 3);
}

TEST(DuplicateModelTest, TextOrderIsByScalarValuesWithCanonicalEquivalentsEqual) {
    EXPECT_EQ(compareDuplicateText(QStringLiteral("\u00e9"), QStringLiteral("e\u0301")), 0);
    // A character beyond the basic plane sorts after U+FFFD by scalar value, unlike UTF-16 order.
    EXPECT_TRUE(duplicateTextLess(QStringLiteral("\ufffd"), QString::fromUcs4(U"\U0001F600")));
    // Case is not folded: B is U+0042 and a is U+0061.
    EXPECT_TRUE(duplicateTextLess(QStringLiteral("B"), QStringLiteral("a")));
    EXPECT_TRUE(duplicateTextLess(QStringLiteral("a"), QStringLiteral("ab")));
}

TEST(DuplicateReportTest, TheReviewIsGuardedQuotedAndEndsEveryLineWithCrLf) {
    DuplicateSnapshot snapshot;
    snapshot.root.lastKnownPath = QStringLiteral("/home/ann/Downloads");
    snapshot.completedAt = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);
    snapshot.skippedMounts = 1; // a skipped volume alone makes the coverage partial
    const QString sum(64, QLatin1Char('f'));
    // Both groups share a checksum but differ in size, so their ids, and with them their keep
    // choices, stay apart.
    snapshot.groups = {DuplicateGroup{sum, {file(" =SUM(A1)", 0, 0, 3), file("a\"b", 0, 0, 3), file("\nx", 0, 0, 3)}},
                       DuplicateGroup{sum, {file("p", 0, 0, 1), file("q\nr", 0, 0, 1)}}};
    // The second choice names a file that is not in its group. Its rows must read Unreviewed,
    // since calling them other copies would imply that a kept one exists.
    const QHash<QString, QString> keepers{{snapshot.groups[0].id(), QStringLiteral("a\"b")},
                                          {snapshot.groups[1].id(), QStringLiteral("gone")}};
    const QString head = QStringLiteral("\"2026-03-04T05:06:07Z\",\"Partial\",\"") + sum + QStringLiteral("\",");
    const QString root = QStringLiteral(",\"/home/ann/Downloads\",");
    // Milliseconds are dropped from the time. A quote inside a cell is doubled, and a line feed
    // inside a cell stays a bare one; only row ends are CR LF. The apostrophe goes before a cell
    // that starts with a line feed, but "q\nr" has its line feed further in and gets none.
    const QString expected = QStringLiteral("scanned_at_utc,coverage,sha256,bytes_per_file,review_choice,root,relative_path\r\n") +
                             head + "\"3\",\"Review Other Copy\"" + root + "\"' =SUM(A1)\"\r\n" +
                             head + "\"3\",\"Keep\"" + root + "\"a\"\"b\"\r\n" +
                             head + "\"3\",\"Review Other Copy\"" + root + "\"'\nx\"\r\n" +
                             head + "\"1\",\"Unreviewed\"" + root + "\"p\"\r\n" +
                             head + "\"1\",\"Unreviewed\"" + root + "\"q\nr\"\r\n";
    EXPECT_EQ(DuplicateReportDocument::makeText(snapshot, keepers), expected);
    EXPECT_EQ(DuplicateReportDocument::makeText(DuplicateSnapshot{}, {}),
              QStringLiteral("scanned_at_utc,coverage,sha256,bytes_per_file,review_choice,root,relative_path\r\n"));
    // A spreadsheet may run a cell that starts like this as a formula. Leading spaces do not hide
    // the sign, as "  -x" shows, while an equals sign further in, as in "a=b", needs no guard.
    for (const char* guarded : {"=1", "+1", "-1", "@x", "\t1", "\r1", "  -x"})
        EXPECT_TRUE(DuplicateReportDocument::cell(QString::fromLatin1(guarded)).startsWith(QStringLiteral("\"'"))) << guarded;
    EXPECT_EQ(DuplicateReportDocument::cell(QStringLiteral("a=b")), QStringLiteral("\"a=b\""));
}

TEST(DuplicateReportTest, AReviewOfSixteenMebibytesIsWrittenAndOneByteMoreIsRefusedBeforeWriting) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("review.csv"));
    // Each x is one byte in UTF-8, so the text is exactly at the limit. The file size checked
    // below also shows that nothing, such as a byte order mark, is added on writing.
    DuplicateReportDocument exact{QString(DuplicateReportDocument::maximumBytes, QLatin1Char('x'))};
    ASSERT_TRUE(exact.write(path).has_value());
    EXPECT_EQ(QFileInfo(path).size(), DuplicateReportDocument::maximumBytes);

    const QString other = dir.filePath(QStringLiteral("big.csv"));
    // As many characters as the limit allows, but é takes two bytes in UTF-8, which makes the text
    // one byte too long. The limit therefore has to be measured on the encoded bytes, not on the
    // string length.
    DuplicateReportDocument over{QString(DuplicateReportDocument::maximumBytes - 1, QLatin1Char('x')) + QStringLiteral("\u00e9")};
    const auto written = over.write(other);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), errorDescription(DuplicateError::reportTooLarge));
    EXPECT_FALSE(QFileInfo::exists(other));
    // The byte 0xFF never occurs in UTF-8, so this cannot be read as a review; neither can empty
    // data.
    EXPECT_FALSE(DuplicateReportDocument::read(QByteArray("\xff\xfe", 2)).has_value());
    EXPECT_FALSE(DuplicateReportDocument::read(QByteArray()).has_value());
}

} // namespace
} // namespace talvorn
