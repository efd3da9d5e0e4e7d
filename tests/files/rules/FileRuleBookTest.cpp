// The rule book's check and JSON form, the report's review state and summary, and a dry run's matches.

#include "TALVORN/files/rules/FileRuleBook.h"
#include "TALVORN/output/ExactJson.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace talvorn::files {
namespace {

// Builds a reference that depends on the path alone. The birth time adds the path's length:
// Downloads has 19 characters and gives 1700000019, Sorted has 16 and gives 1700000016. Two paths
// of equal length would look like one folder, so pick lengths that differ.
ArchiveDestination folder(const QString& path) {
    ArchiveDestination reference;
    reference.path = path;
    reference.bookmark = "reference";
    reference.stamp.directory = true;
    // The largest 64-bit value doesn't fit a double exactly, so the round trip below notices if
    // the number passes through one.
    reference.stamp.inode = std::numeric_limits<quint64>::max();
    // Two folders are two items: the birth time tells them apart here.
    reference.stamp.birthSeconds = 1700000000 + path.size();
    return reference;
}

// Each call relies on newRule for a fresh id. The twenty-rule case below uses one name throughout
// and is still valid, so names may repeat but ids may not.
FileRule rule(const QString& name) {
    FileRule made = FileRule::newRule();
    made.name = name;
    made.source = folder("/home/ana/Downloads");
    made.destination = folder("/home/ana/Sorted");
    return made;
}

// The index goes into both paths, so sources stay distinct however many results are asked for. All
// items are done and carry no detail.
FileRuleReport report(int results) {
    FileRuleReport made;
    made.rule = "Sort downloads";
    made.action = FileRuleAction::move;
    // A fixed time in UTC keeps the report independent of the machine's clock and time zone.
    made.date = QDateTime(QDate(2026, 3, 4), QTime(9, 30), QTimeZone::utc());
    for (int index = 0; index < results; ++index)
        made.items.append({QStringLiteral("/home/ana/Downloads/%1.pdf").arg(index),
                           QStringLiteral("/home/ana/Sorted/%1.pdf").arg(index), FileRuleResultState::done, std::nullopt});
    return made;
}

const QString receipt(64, 'a');

TEST(FileRuleBook, TheCheckRefusesEveryBrokenLimitAsAStoreFailure) {
    struct Case {
        const char* what;
        std::function<void(FileRuleBook&)> change;
        bool valid;
    };
    // Limits are tried from both sides where it matters: 20 rules pass and 21 fail, 200 results
    // pass and 201 fail, 64 characters pass while 63 and 65 fail. The passing neighbour shows that
    // the refusal comes from the limit and not from the helper's data. The receipt ending in g has
    // the right length, so only the letter can fail it.
    const std::vector<Case> cases{
        {"empty", [](FileRuleBook&) {}, true},
        {"twenty rules", [](FileRuleBook& b) { for (int i = 0; i < 20; ++i) b.rules.append(rule("r")); }, true},
        {"twenty-one rules", [](FileRuleBook& b) { for (int i = 0; i < 21; ++i) b.rules.append(rule("r")); }, false},
        {"a shared id", [](FileRuleBook& b) { b.rules = {rule("a"), rule("b")}; b.rules[1].id = b.rules[0].id; }, false},
        {"version 2", [](FileRuleBook& b) { b.version = 2; }, false},
        {"a rule without source", [](FileRuleBook& b) { b.rules = {rule("a")}; b.rules[0].source.reset(); }, false},
        {"upper-case receipt", [](FileRuleBook& b) { b.receipts = {QString(64, 'F')}; }, true},
        {"63-character receipt", [](FileRuleBook& b) { b.receipts = {QString(63, 'a')}; }, false},
        {"65-character receipt", [](FileRuleBook& b) { b.receipts = {QString(65, 'a')}; }, false},
        {"a letter beyond f", [](FileRuleBook& b) { b.receipts = {QString(63, 'a') + "g"}; }, false},
        {"200 results", [](FileRuleBook& b) { b.report = report(200); }, true},
        {"201 results", [](FileRuleBook& b) { b.report = report(201); }, false},
        {"the same source twice", [](FileRuleBook& b) { b.report = report(2); b.report->items[1].source = b.report->items[0].source; }, false},
        {"a relative output", [](FileRuleBook& b) { b.report = report(1); b.report->items[0].output = "Sorted/0.pdf"; }, false},
        {"a 121-byte rule name", [](FileRuleBook& b) { b.report = report(1); b.report->rule = QString(121, 'r'); }, false},
    };
    for (const Case& test : cases) {
        // A new book for each case, so one change can't spoil the next. An empty book is valid,
        // which leaves the change as the only cause of a refusal.
        FileRuleBook book;
        test.change(book);
        const auto checked = book.validate();
        EXPECT_EQ(checked.has_value(), test.valid) << test.what;
        // The error may only be read when there is one.
        if (!checked) {
            EXPECT_EQ(checked.error().code, FileRuleError::Code::store) << test.what;
        }
    }
    FileRuleBook many;
    // Each index is written in hex and padded with zeros to 64 digits, so 2000 ends in 7d0. The
    // receipts are well formed and distinct, so nothing collapses in the container and only their
    // number can be refused.
    for (int index = 0; index < 2001; ++index)
        many.receipts.insert(QStringLiteral("%1").arg(index, 64, 16, QLatin1Char('0')));
    EXPECT_FALSE(many.validate());
}

TEST(FileRuleBook, ABookRoundTripsExactlyAndBadJsonFailsAsAWhole) {
    FileRuleBook book;
    book.rules = {rule("Sort downloads"), rule("Tag invoices")};
    book.rules[1].action = FileRuleAction::tag;
    book.rules[1].addedTag = "Invoices";
    // A rule that tags needs no destination, as the check below confirms. This also takes a
    // missing optional through the JSON.
    book.rules[1].destination.reset();
    book.rules[1].kind = FileRuleKind::pdf;
    book.receipts = {receipt, QString(64, 'b')};
    book.report = report(2);
    book.report->items[1].state = FileRuleResultState::failed;
    book.report->items[1].detail = "The output could not be confirmed.";
    ASSERT_TRUE(book.validate());
    const QByteArray json = book.encoded();
    // The JSON has no spaces after colons or commas. The search runs over the whole text, so the
    // names and details used in this book must not contain these sequences themselves.
    EXPECT_FALSE(json.contains("\": ") || json.contains(", \""));
    const auto decoded = FileRuleBook::decode(json);
    ASSERT_TRUE(decoded) << decoded.error().toStdString();
    EXPECT_EQ(*decoded, book);
    // Rounded to a double, this value would come back as 2 to the 64th, which is out of range.
    EXPECT_EQ(decoded->rules[0].source->stamp.inode, std::numeric_limits<quint64>::max());
    // Encoding the decoded book must give the same bytes, so the output can't depend on the order
    // in which receipts happen to be stored.
    EXPECT_EQ(decoded->encoded(), json);

    // Without a report, or with a null one: no report. Without receipts: no book.
    EXPECT_FALSE(FileRuleBook::decode(R"({"version":1,"rules":[],"receipts":[]})")->report);
    EXPECT_FALSE(FileRuleBook::decode(R"({"version":1,"rules":[],"receipts":[],"report":null})")->report);
    EXPECT_FALSE(FileRuleBook::decode(R"({"version":1,"rules":[]})"));
    EXPECT_FALSE(FileRuleBook::decode("not json"));

    // A rule without source decodes and then fails the check; an unknown kind fails the whole book.
    FileRuleBook sourceless;
    sourceless.rules = {rule("No source")};
    sourceless.rules[0].source.reset();
    const auto read = FileRuleBook::decode(sourceless.encoded());
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->rules[0].source);
    EXPECT_FALSE(read->validate());
    QByteArray plural = book.encoded();
    // The search text relies on the compact form checked above. If it no longer matched, nothing
    // would be replaced, the book would decode, and the expectation below would fail.
    plural.replace("\"kind\":\"PDF\"", "\"kind\":\"PDFs\"");
    EXPECT_FALSE(FileRuleBook::decode(plural));
    QByteArray badId = book.encoded();
    badId.replace(book.rules[0].id.toByteArray(QUuid::WithoutBraces), "not-a-uuid");
    EXPECT_FALSE(FileRuleBook::decode(badId));
}

TEST(FileRuleBook, AReportNeedsReviewUntilEveryFileIsDoneOrUntouchedAndReadsAsLines) {
    FileRuleReport made = report(1);
    EXPECT_FALSE(made.needsReview());
    EXPECT_EQ(made.completedCount(), 1);
    const QStringList lines = made.summaryText().split('\n');
    ASSERT_EQ(lines.size(), 2);
    // What follows the second dot is left open, so the test doesn't depend on how the date is
    // written.
    EXPECT_TRUE(lines[0].startsWith("Sort downloads \u00B7 Move \u00B7 "));
    EXPECT_EQ(lines[1], "Done: /home/ana/Downloads/0.pdf \u2192 /home/ana/Sorted/0.pdf");
    made.items.append({"/a", "/b", FileRuleResultState::unattempted, std::nullopt});
    EXPECT_FALSE(made.needsReview());
    // Pending means the file was started and its end is not known, so it asks for review, whereas
    // an unattempted file was not touched.
    made.items.append({"/c", "/d", FileRuleResultState::pending, "Started."});
    EXPECT_TRUE(made.needsReview());
    EXPECT_TRUE(made.summaryText().endsWith("Needs Review: /c \u2192 /d \u00B7 Started."));

    FileRuleSimulation run;
    run.items = {{"a.pdf", {}, {}, "a.pdf", receipt, std::nullopt, false},
                 {"b.pdf", {}, {}, "b.pdf", receipt, std::nullopt, true},
                 {"c.pdf", {}, {}, "x.pdf", receipt, "Two matching files produce the same output name.", false},
                 {"d.pdf", {}, {}, "x.pdf", receipt, "Two matching files produce the same output name.", false}};
    // Only a.pdf is left: b.pdf was handled before, and c.pdf and d.pdf carry an issue.
    ASSERT_EQ(run.matches().size(), 1);
    EXPECT_EQ(run.matches()[0].name, "a.pdf");
    // Both files that want x.pdf count, not the clash as one.
    EXPECT_EQ(run.conflictCount(), 2);
}

} // namespace
} // namespace talvorn::files
