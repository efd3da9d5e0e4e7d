/*
 * Pins down the rules that turn the names in an archive into relative paths: splitting one path
 * into checked components, folding a path into a comparison key, looking for clashes across a list
 * of entries, and naming the output itself. The path and list rules are tables run by one loop, so
 * a new rule is usually a new row. The list check and the output naming are expected to refuse bad
 * names with the same unsafePath error as the single path check. Expected errors are built with
 * the name they should carry, because which entry gets the blame is part of the rule.
 */
#include "TALVORN/output/ArchiveEntryPaths.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

struct PathCase {
    QString path;
    bool trailingSlashAllowed;
    QStringList components; // empty: refused
};

QString repeated(char c, int count)
{
    // Callers pass ASCII characters, which take one byte each in UTF-8, so the count is also the
    // length in bytes that the limits are measured in.
    return QString(count, QLatin1Char(c));
}

TEST(ArchiveEntryPathsTest, SanitizesByTheTable)
{
    const QString component255 = repeated('c', 255);
    QStringList thirtyTwo;
    // Thirty-two components is the deepest path the table accepts; the row that appends one more
    // "d" expects a refusal at 33.
    for (int i = 0; i < 32; ++i)
        thirtyTwo.append(QStringLiteral("d"));
    // 1,024 bytes in components of at most 255 bytes.
    const QString exactly1024 = repeated('a', 255) + QLatin1Char('/') + repeated('b', 255) + QLatin1Char('/')
        + repeated('c', 255) + QLatin1Char('/') + repeated('d', 250) + QLatin1Char('/') + repeated('e', 5);
    // 255 + 255 + 255 + 250 + 5 bytes and four slashes make 1,024. The last table row adds one
    // "y", which gives 1,025 while the last component grows to just 6 bytes, so the total length
    // alone can refuse it.
    ASSERT_EQ(exactly1024.toUtf8().size(), 1024);

    // "Docs/" appears twice because its outcome depends on the flag: a trailing slash is dropped
    // for a folder and refused for a file. The row with a NUL passes its length of 3, since the
    // literal would otherwise end after "a".
    const PathCase cases[] = {
        {QStringLiteral("a/b/c.txt"), false, {"a", "b", "c.txt"}},
        {QStringLiteral("Docs/"), true, {"Docs"}},
        {QStringLiteral("Docs/"), false, {}},
        {QStringLiteral("Docs//"), true, {}},
        {QStringLiteral("a//b"), false, {}},
        {QStringLiteral("/a"), false, {}},
        {QStringLiteral("/etc/passwd"), false, {}},
        {QStringLiteral("a/./b"), false, {}},
        {QStringLiteral("./a"), false, {}},
        {QStringLiteral("a/../b"), false, {}},
        {QStringLiteral("../x"), false, {}},
        {QStringLiteral("a/../../x"), false, {}},
        {QStringLiteral("C:x"), false, {}},
        {QStringLiteral("C:\\x"), false, {}},
        {QStringLiteral("a\\b"), false, {}},
        {QStringLiteral("..\\..\\evil.txt"), false, {}},
        {QStringLiteral("a/._b"), false, {}},
        {QStringLiteral("._hidden"), false, {}},
        {QStringLiteral(".hidden"), false, {".hidden"}},
        {QStringLiteral("__MACOSX/x"), false, {}},
        {QStringLiteral("__macosx/x"), false, {"__macosx", "x"}},
        {QStringLiteral("photo."), false, {}},
        {QStringLiteral("notes "), false, {}},
        {QStringLiteral("~/x"), false, {"~", "x"}},
        {QStringLiteral("a\tb"), false, {}},
        {QStringLiteral("a\nb"), false, {}},
        {QStringLiteral("a\u200Fb"), false, {}},
        {QStringLiteral("a\u202Eb"), false, {}},
        {QString::fromUtf8("a\0b", 3), false, {}},
        {QString(), false, {}},
        {component255, false, {component255}},
        {repeated('c', 256), false, {}},
        {thirtyTwo.join(QLatin1Char('/')), false, thirtyTwo},
        {(thirtyTwo + QStringList{QStringLiteral("d")}).join(QLatin1Char('/')), false, {}},
        {exactly1024, false, exactly1024.split(QLatin1Char('/'))},
        {exactly1024 + QLatin1Char('y'), false, {}},
    };
    for (const auto& c : cases) {
        const auto result = sanitizedArchiveEntryPath(c.path, c.trailingSlashAllowed);
        // An empty list is the marker for a refusal, so a row cannot ask for a path that is
        // accepted with no components.
        if (c.components.isEmpty()) {
            ASSERT_FALSE(result) << c.path.toStdString();
            EXPECT_EQ(result.error(), ArchiveError::unsafePath(c.path)) << c.path.toStdString();
        } else {
            ASSERT_TRUE(result) << c.path.toStdString();
            EXPECT_EQ(*result, c.components) << c.path.toStdString();
        }
    }
}

TEST(ArchiveEntryPathsTest, FoldsCaseAndComposesButKeepsAccents)
{
    EXPECT_EQ(foldedArchiveEntryKey(QStringLiteral("Docs/Report.TXT"), false), QStringLiteral("docs/report.txt"));
    // The trailing slash goes, the capital is folded, and "e" plus the combining accent U+0301
    // become the single character U+00E9.
    EXPECT_EQ(foldedArchiveEntryKey(QStringLiteral("Cafe\u0301/"), true), QStringLiteral("caf\u00e9"));
    EXPECT_NE(foldedArchiveEntryKey(QStringLiteral("resume"), false),
              foldedArchiveEntryKey(QStringLiteral("r\u00e9sum\u00e9"), false));
    // Both spellings look alike but differ in bytes, C3 A9 against 65 CC 81, and this comparison
    // must not normalize them first.
    EXPECT_FALSE(utf8BytesEqual(QStringLiteral("Caf\u00e9"), QStringLiteral("Cafe\u0301")));
    EXPECT_TRUE(utf8BytesEqual(QStringLiteral("Caf\u00e9"), QStringLiteral("Caf\u00e9")));
}

struct UniqueCase {
    const char* label;
    QList<ArchiveEntryPathItem> entries;
    // No value means that the list must be accepted.
    std::optional<ArchiveError> error;
};

TEST(ArchiveEntryPathsTest, UniqueEntriesRefuseTwinsAndFilesUsedAsFolders)
{
    // A clash is usually blamed on the later entry, in its own spelling. When a file is also used
    // as a folder the file is named, even if it came first: "dir" followed by "dir/a" reports
    // "dir".
    const UniqueCase cases[] = {
        {"case twins", {{"x", false}, {"X", false}}, ArchiveError::collision("X")},
        {"folder listed first", {{"dir/", true}, {"dir/a", false}}, std::nullopt},
        {"folder listed after", {{"dir/a", false}, {"dir/", true}}, std::nullopt},
        {"file used as folder", {{"dir", false}, {"dir/a", false}}, ArchiveError::collision("dir")},
        {"file used as folder, case", {{"Dir/a", false}, {"dir", false}}, ArchiveError::collision("dir")},
        {"same path twice", {{"a.txt", false}, {"a.txt", false}}, ArchiveError::collision("a.txt")},
        {"folder and file", {{"a/", true}, {"a", false}}, ArchiveError::collision("a")},
        {"folders spelled twice", {{"docs/a", false}, {"Docs/b", false}}, ArchiveError::collision("Docs/b")},
        {"NFC and NFD twins",
         {{QStringLiteral("caf\u00e9"), false}, {QStringLiteral("cafe\u0301"), false}},
         ArchiveError::collision(QStringLiteral("cafe\u0301"))},
        {"unsafe member", {{"ok", false}, {"../x", false}}, ArchiveError::unsafePath("../x")},
    };
    for (const auto& c : cases) {
        const auto result = uniqueArchiveEntryPaths(c.entries);
        if (c.error) {
            ASSERT_FALSE(result) << c.label;
            EXPECT_EQ(result.error(), *c.error) << c.label;
        } else {
            EXPECT_TRUE(result) << c.label;
        }
    }
}

TEST(ArchiveEntryPathsTest, FiveThousandEntriesPassAndOneMoreFailsBeforeAnyNameIsRead)
{
    QList<ArchiveEntryPathItem> entries;
    for (int i = 0; i < 5000; ++i)
        entries.append({QStringLiteral("f%1").arg(i), false});
    EXPECT_TRUE(uniqueArchiveEntryPaths(entries));
    // The extra entry is both number 5,001 and an unsafe name. Getting limit() and not
    // unsafePath() shows that the count is checked before the names.
    entries.append({QStringLiteral("../unsafe"), false});
    ASSERT_FALSE(uniqueArchiveEntryPaths(entries));
    EXPECT_EQ(uniqueArchiveEntryPaths(entries).error(), ArchiveError::limit());
}

TEST(ArchiveEntryPathsTest, CancellationStopsTheCheck)
{
    // The entry is valid by itself, so the callback that answers true is the one reason for the
    // failure.
    const auto result = uniqueArchiveEntryPaths({{"a", false}}, [] { return true; });
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().isCancellation());
}

TEST(ArchiveEntryPathsTest, OutputNamesGetTheSuffixAndOneSafeComponent)
{
    EXPECT_EQ(archiveOutputName(QStringLiteral("Archive"), true), QStringLiteral("Archive.zip"));
    EXPECT_EQ(archiveOutputName(QStringLiteral("Backup.ZIP"), true), QStringLiteral("Backup.ZIP"));
    EXPECT_EQ(archiveOutputName(QStringLiteral("Photos"), false), QStringLiteral("Photos"));
    EXPECT_EQ(archiveOutputName(QStringLiteral("a/b"), false).error(), ArchiveError::unsafePath("a/b"));
    EXPECT_EQ(archiveOutputName(QStringLiteral(".."), false).error(), ArchiveError::unsafePath(".."));
    // The suffix turns ".." into the ordinary name "...zip": the rules hold, not the example.
    EXPECT_EQ(archiveOutputName(QStringLiteral(".."), true), QStringLiteral("...zip"));
    // The suffix is added before the name is checked, so the error carries "._x.zip" and not the
    // name that was passed in.
    EXPECT_EQ(archiveOutputName(QStringLiteral("._x"), true).error(), ArchiveError::unsafePath("._x.zip"));
}

} // namespace
} // namespace talvorn
