// The file rule's checks, in their order and with their messages, its extension set, its output
// names and the kinds told by extension.

#include "TALVORN/files/rules/FileRule.h"

#include <gtest/gtest.h>

#include <functional>

namespace talvorn::files {
namespace {

// Builds a folder reference in memory, without touching the disk. The inode comes from a hash of
// the path as written, so "/home/ana/Downloads" and "/home/ana/Downloads/" get different ones, and
// only their paths can show that they are the same folder.
ArchiveDestination folder(const QString& path) {
    ArchiveDestination reference;
    reference.path = path;
    // The content doesn't matter to these checks, but it must not be empty: a source whose
    // bookmark is cleared is refused.
    reference.bookmark = "reference";
    reference.stamp.directory = true;
    reference.stamp.inode = quint64(qHash(path)); // each folder its own item
    return reference;
}

// The starting point of the tables below: a rule that passes every check, with the default copy
// action, which needs an output folder. A case then changes only what it is about, so the message
// it gets comes from that change.
FileRule validCopy() {
    FileRule rule = FileRule::newRule();
    rule.source = folder("/home/ana/Downloads");
    rule.destination = folder("/home/ana/Sorted");
    return rule;
}

// The messages are written out in full, so a change of wording in the rule fails these tests too.
const QString nameMessage = "Give this rule a name of up to 120 UTF-8 bytes.";
const QString sourceMessage = "Choose a source folder.";
const QString outputMessage = "Choose an output folder.";
const QString insideMessage = "Choose an output folder outside the source folder.";
const QString limitsMessage = "Check the rule's text, size, age, and image limits.";
const QString extensionsMessage = "Enter up to 20 extensions separated by commas, without dots.";
const QString tagMessage = "Enter a tag on one line, without commas.";
const QString renameMessage = "Add a prefix or suffix for renamed files.";

TEST(FileRule, ANewRuleHasItsDefaultsAndFreshIdentities) {
    const FileRule one = FileRule::newRule();
    const FileRule two = FileRule::newRule();
    // Both the identity and the revision are made anew by each call, so two rules with the same
    // defaults still differ.
    EXPECT_NE(one.id, two.id);
    EXPECT_NE(one.revision, two.revision);
    EXPECT_EQ(one.name, "New File Rule");
    EXPECT_EQ(one.maximumKiB, 131072);
    EXPECT_EQ(one.imageQuality, 85);
    EXPECT_EQ(one.imageMaxEdge, 2048);
    EXPECT_EQ(one.action, FileRuleAction::copy);
    // A new rule already has a name, so the name check passes and the missing source is the first
    // failure reported.
    EXPECT_EQ(one.validationMessage(), sourceMessage);
    FileRule copy = one;
    // A copy keeps the identity and revision and is equal; changing the output folder alone is
    // enough to make it differ.
    EXPECT_EQ(copy, one);
    copy.destination = folder("/tmp");
    EXPECT_NE(copy, one);
}

// A rule can break several checks at once, but validationMessage() returns one message. The case
// with a blank name and no source expects the name message, which pins the name check ahead of the
// source check.
TEST(FileRule, EachCheckHasItsMessageAndTheFirstFailureIsReported) {
    struct Case {
        const char* what;
        // Edits a fresh valid rule in place.
        std::function<void(FileRule&)> change;
        // No value means that the rule must still be valid after the change.
        std::optional<QString> message;
    };
    // Limits count UTF-8 bytes, not characters: U+00E9 takes two, so 60 of them make 120 bytes and
    // pass, and one "x" more makes 121 and fails. Paths are compared by whole components:
    // "Downloads/c" is inside "Downloads", while "Downloadsc" is beside it. The image limits hold
    // for a copy as well, so quality 9 is refused there, and an edge of 0 is allowed. Rename and
    // tag need no output folder, and a stored one inside the source doesn't matter to a tag.
    const std::vector<Case> cases{
        {"valid", [](FileRule&) {}, std::nullopt},
        {"120-byte name", [](FileRule& r) { r.name = QString(60, QChar(0xE9)); }, std::nullopt},
        {"121-byte name", [](FileRule& r) { r.name = QString(60, QChar(0xE9)) + "x"; }, nameMessage},
        {"blank name", [](FileRule& r) { r.name = "  \n "; }, nameMessage},
        {"blank name and no source", [](FileRule& r) { r.name = ""; r.source.reset(); }, nameMessage},
        {"no source", [](FileRule& r) { r.source.reset(); }, sourceMessage},
        {"relative source", [](FileRule& r) { r.source = folder("Downloads"); }, sourceMessage},
        {"source without reference", [](FileRule& r) { r.source->bookmark.clear(); }, sourceMessage},
        {"source that is a file", [](FileRule& r) { r.source->stamp.directory = false; }, sourceMessage},
        {"no output", [](FileRule& r) { r.destination.reset(); }, outputMessage},
        {"output is the source", [](FileRule& r) { r.destination = folder("/home/ana/Downloads/"); }, insideMessage},
        {"output under the source", [](FileRule& r) { r.destination = folder("/home/ana/Downloads/c"); }, insideMessage},
        {"output is the source by another path",
         [](FileRule& r) {
             // The path lies outside the source, but the stamp is the source's own, so the check
             // has to compare the folders' identities and not only their paths.
             r.destination = folder("/mnt/downloads");
             r.destination->stamp = r.source->stamp;
         },
         insideMessage},
        {"output beside with a longer name", [](FileRule& r) { r.destination = folder("/home/ana/Downloadsc"); }, std::nullopt},
        {"output holding the source", [](FileRule& r) { r.destination = folder("/home/ana"); }, std::nullopt},
        {"rename without output", [](FileRule& r) { r.action = FileRuleAction::rename; r.prefix = "2024-"; r.destination.reset(); }, std::nullopt},
        {"tag ignores a stored output inside", [](FileRule& r) { r.action = FileRuleAction::tag; r.addedTag = " Work "; r.destination = folder("/home/ana/Downloads/x"); }, std::nullopt},
        {"121-byte filter", [](FileRule& r) { r.nameContains = QString(121, 'a'); }, limitsMessage},
        {"NUL in a tag", [](FileRule& r) { r.requiredTag = QString("a") + QChar(0); }, limitsMessage},
        {"slash in the prefix", [](FileRule& r) { r.prefix = "a/b"; }, limitsMessage},
        {"colon in the suffix", [](FileRule& r) { r.suffix = "a:b"; }, limitsMessage},
        {"quality 9 on a copy", [](FileRule& r) { r.imageQuality = 9; }, limitsMessage},
        {"edge 0", [](FileRule& r) { r.imageMaxEdge = 0; }, std::nullopt},
        {"edge above", [](FileRule& r) { r.imageMaxEdge = 24001; }, limitsMessage},
        {"equal sizes", [](FileRule& r) { r.minimumKiB = 10; r.maximumKiB = 10; }, std::nullopt},
        {"maximum below minimum", [](FileRule& r) { r.minimumKiB = 10; r.maximumKiB = 9; }, limitsMessage},
        {"age 36,501", [](FileRule& r) { r.olderThanDays = 36501; }, limitsMessage},
        {"extensions with cases and spaces", [](FileRule& r) { r.extensions = "jpg, JPG ,png"; }, std::nullopt},
        {"a blank extension", [](FileRule& r) { r.extensions = "jpg, ,png"; }, extensionsMessage},
        {"an extension with its dot", [](FileRule& r) { r.extensions = ".jpg"; }, extensionsMessage},
        {"tag with two lines", [](FileRule& r) { r.action = FileRuleAction::tag; r.addedTag = "Work\nHome"; }, tagMessage},
        {"tag with a comma", [](FileRule& r) { r.action = FileRuleAction::tag; r.addedTag = "Work,Home"; }, tagMessage},
        {"blank tag", [](FileRule& r) { r.action = FileRuleAction::tag; r.addedTag = "  "; }, tagMessage},
        {"required tag with a comma", [](FileRule& r) { r.requiredTag = "a,b"; }, tagMessage},
        {"rename without prefix or suffix", [](FileRule& r) { r.action = FileRuleAction::rename; }, renameMessage},
    };
    for (const Case& test : cases) {
        // Each case starts from its own valid rule, so changes don't add up from one case to the
        // next.
        FileRule rule = validCopy();
        test.change(rule);
        // EXPECT lets the remaining cases run after a failure, and the case's text tells which one
        // failed.
        EXPECT_EQ(rule.validationMessage(), test.message) << test.what;
    }
}

TEST(FileRule, TwentyDistinctExtensionsAreTheLimit) {
    FileRule rule = validCopy();
    QStringList twenty;
    // Makes e0 to e19, twenty different extensions.
    for (int index = 0; index < 20; ++index)
        twenty.append(QStringLiteral("e%1").arg(index));
    // There are 25 entries, but the last five repeat e1 to e5, two of them in lower case and three
    // in capitals. Folding the case leaves 20, so the limit counts distinct extensions and not
    // entries.
    rule.extensions = (twenty + QStringList{"E1", "e2", "E3", "e4", "e5"}).join(',');
    EXPECT_EQ(rule.extensionSet().size(), 20);
    EXPECT_EQ(rule.validationMessage(), std::nullopt);
    // e20 is the twenty-first distinct extension, one over the limit.
    rule.extensions = (twenty + QStringList{"e20"}).join(',');
    EXPECT_EQ(rule.validationMessage(), extensionsMessage);
    // The set leaves out the empty entry between the commas, although the table above has
    // validation refuse a blank one. A caller that uses the set alone therefore doesn't learn that
    // the text was wrong.
    rule.extensions = "jpg,,png";
    EXPECT_EQ(rule.extensionSet(), (QSet<QString>{"jpg", "png"}));
}

TEST(FileRule, OutputNamesAreComposedAndUnsafeOnesRefused) {
    struct Case {
        FileRuleAction action;
        const char* prefix;
        const char* suffix;
        QString source;
        // No value means that the name must be refused.
        std::optional<QString> output;
    };
    // The prefix goes in front and the suffix before the last extension, then the action adds its
    // own ending: "notes.txt" with "-old" becomes "notes-old.txt" and, archived,
    // "notes-old.txt.zip". The leading dot of ".bashrc" starts no extension, so the suffix goes at
    // the end. A tag keeps the name whatever the prefix and suffix are. The refused names end in a
    // dot, begin with "._", or are too long: 252 letters and ".txt" make 256 bytes, one over the
    // 255 a Linux file name may have.
    const std::vector<Case> cases{
        {FileRuleAction::copy, "2024-", "", "report.pdf", "2024-report.pdf"},
        {FileRuleAction::optimize, "", "", "photo.png", "photo.png.optimized.jpg"},
        {FileRuleAction::archive, "", "-old", "notes.txt", "notes-old.txt.zip"},
        {FileRuleAction::tag, "x-", "-y", "notes.txt", "notes.txt"},
        {FileRuleAction::rename, "", "-v2", ".bashrc", ".bashrc-v2"},
        {FileRuleAction::copy, "", ".", "README", std::nullopt},
        {FileRuleAction::copy, "._", "", "a.txt", std::nullopt},
        {FileRuleAction::copy, "", "", QString(252, 'a') + ".txt", std::nullopt},
    };
    for (const Case& test : cases) {
        FileRule rule = validCopy();
        rule.action = test.action;
        rule.prefix = test.prefix;
        rule.suffix = test.suffix;
        const auto output = rule.outputName(test.source);
        if (test.output) {
            // ASSERT stops the test here, because the next line dereferences the result and must
            // not do so on an error.
            ASSERT_TRUE(output) << test.source.toStdString();
            EXPECT_EQ(*output, *test.output);
        } else {
            ASSERT_FALSE(output) << test.source.toStdString();
            // A refused name comes back as an error of this kind, not as an empty or repaired
            // name.
            EXPECT_EQ(output.error().kind, ArchiveError::Kind::unsafePath);
        }
    }
}

TEST(FileRule, KindsAndActionsKeepTheirTextsAndKindsAreToldByExtension) {
    // Turning each value into its text and back must give the same value; two kinds sharing one
    // text would fail here.
    for (const FileRuleKind kind : allFileRuleKinds)
        EXPECT_EQ(fileRuleKindFromText(fileRuleKindText(kind)), kind);
    for (const FileRuleAction action : allFileRuleActions)
        EXPECT_EQ(fileRuleActionFromText(fileRuleActionText(action)), action);
    EXPECT_EQ(fileRuleActionText(FileRuleAction::tag), "Add Tag");
    // A text that belongs to no kind gives no value instead of falling back to a default kind.
    EXPECT_FALSE(fileRuleKindFromText("Finder Tag"));
    EXPECT_TRUE(fileRuleActionWritesOutput(FileRuleAction::optimize));
    // A rename leaves the file in its own folder, which is why such a rule is valid without an
    // output folder.
    EXPECT_FALSE(fileRuleActionWritesOutput(FileRuleAction::rename));

    struct Case {
        FileRuleKind kind;
        const char* name;
        bool matches;
    };
    // The extension is compared without regard to case, as "Photo.JPG" shows, and source code such
    // as "main.cpp" counts as text. A name without an extension matches no specific kind tested
    // here, but it does match any.
    for (const Case& test : std::vector<Case>{{FileRuleKind::image, "Photo.JPG", true},
                                              {FileRuleKind::image, "notes.txt", false},
                                              {FileRuleKind::video, "clip.mp4", true},
                                              {FileRuleKind::audio, "song.flac", true},
                                              {FileRuleKind::pdf, "paper.pdf", true},
                                              {FileRuleKind::text, "notes.txt", true},
                                              {FileRuleKind::text, "main.cpp", true},
                                              {FileRuleKind::archive, "backup.tar.gz", true},
                                              {FileRuleKind::archive, "photos.zip", true},
                                              {FileRuleKind::archive, "paper.pdf", false},
                                              {FileRuleKind::pdf, "no-extension", false},
                                              {FileRuleKind::any, "no-extension", true}})
        EXPECT_EQ(fileRuleKindMatches(test.kind, test.name), test.matches) << test.name;
}

} // namespace
} // namespace talvorn::files
