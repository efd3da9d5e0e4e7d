/*
 * Checks how rename options turn an original name and a position into a proposed name, and how
 * options, names and entries are judged and stored as JSON. It works on values built in memory and
 * renames nothing on disk. Most tests run a table of cases through one call, starting from a
 * shared set of default options or one valid entry and changing a little at a time. The last test
 * covers what a batch needs as a whole: its numbering order, the key by which two names clash, and
 * the wording of errors. One test changes the process's TZ variable and must put it back, since
 * local dates depend on it.
 */
#include "TALVORN/files/rename/RenamePlanning.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn::files {
namespace {

using Code = RenameError::Code;

// The date is noon in local time, so cases that print it get 2024-03-09 in whatever zone the
// machine uses. The change is a plain function pointer, so a lambda passed here cannot capture
// anything; null leaves the defaults.
RenameOptions options(void (*change)(RenameOptions&) = nullptr) {
    RenameOptions made;
    made.date = QDateTime(QDate(2024, 3, 9), QTime(12, 0));
    if (change)
        change(made);
    return made;
}

TEST(RenamePlanning, NamesAreComposedDateNumberPrefixBaseSuffixNumberExtension) {
    struct Case {
        const char* what;
        RenameOptions options;
        const char* original;
        // Counted from zero and added to the start number: start 5 at index 2 gives 007.
        qsizetype index;
        std::expected<QString, RenameError> proposed;
    };
    // Fields a case leaves alone keep their defaults, and the expected names rely on them: the
    // extension is kept and numbers are padded to three digits, so start 7 becomes 007. Padding
    // sets a least width only, which is why 999999 at index 5 comes out as 1000004 despite six
    // digits.
    const Case cases[] = {
        {"nothing set keeps the name", options(), "Trip.jpg", 0, "Trip.jpg"},
        {"date, number before, extension",
         options([](RenameOptions& o) { o.addDate = true, o.numbering = RenameNumbering::prefix, o.start = 7; }),
         "Trip.jpg", 0, "2024-03-09-007-Trip.jpg"},
        {"date, number after",
         options([](RenameOptions& o) { o.addDate = true, o.numbering = RenameNumbering::suffix, o.start = 5; }),
         "Trip.jpg", 2, "2024-03-09-Trip-007.jpg"},
        {"prefix and suffix around the base",
         options([](RenameOptions& o) { o.prefix = "A-", o.suffix = "-z"; }), "Trip.jpg", 0, "A-Trip-z.jpg"},
        {"no extension: no trailing dot, the suffix last", options([](RenameOptions& o) { o.suffix = "_x"; }),
         "README", 0, "README_x"},
        {"only the last extension is kept", options([](RenameOptions& o) { o.suffix = "!"; }), "archive.tar.gz", 0,
         "archive.tar!.gz"},
        {"the whole name when the extension is not kept",
         options([](RenameOptions& o) { o.preserveExtension = false, o.suffix = "!", o.find = "gz", o.replacement = "xz"; }),
         "archive.tar.gz", 0, "archive.tar.xz!"},
        {"every occurrence, an empty replacement", options([](RenameOptions& o) { o.find = "IMG"; }),
         "IMG_IMG1.jpg", 0, "_1.jpg"},
        {"find is case-sensitive", options([](RenameOptions& o) { o.find = "img", o.replacement = "x"; }),
         "IMG_1.jpg", 0, "IMG_1.jpg"},
        {"a decomposed accent is found by a composed one",
         options([](RenameOptions& o) { o.find = QString::fromUtf8("\u00e9"), o.replacement = "e"; }),
         "Cafe\u0301.txt", 0, "Cafe.txt"},
        {"a hidden file has no extension", options([](RenameOptions& o) { o.suffix = "-old"; }), ".bashrc", 0,
         ".bashrc-old"},
        {"one digit, number 12", options([](RenameOptions& o) { o.numbering = RenameNumbering::suffix, o.digits = 1, o.start = 12; }),
         "a", 0, "a-12"},
        {"six digits, number 7", options([](RenameOptions& o) { o.numbering = RenameNumbering::prefix, o.digits = 6, o.start = 7; }),
         "a", 0, "000007-a"},
        {"a longer number is not cut",
         options([](RenameOptions& o) { o.numbering = RenameNumbering::prefix, o.digits = 6, o.start = 999999; }), "a",
         5, "1000004-a"},
        {"index 200 is out of range", options(), "a", 200, std::unexpected(RenameError::make(Code::invalidOptions))},
        {"a negative index", options(), "a", -1, std::unexpected(RenameError::make(Code::invalidOptions))},
        {"invalid options", options([](RenameOptions& o) { o.digits = 0; }), "a", 0,
         std::unexpected(RenameError::make(Code::invalidOptions))},
        {"a slash made by the replacement", options([](RenameOptions& o) { o.find = "a", o.replacement = "/"; }),
         "a.txt", 0, std::unexpected(RenameError::make(Code::invalidName))},
        {"everything replaced away", options([](RenameOptions& o) { o.preserveExtension = false, o.find = "abc"; }),
         "abc", 0, std::unexpected(RenameError::make(Code::invalidName))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.options.proposedName(QString::fromUtf8(c.original), c.index), c.proposed) << c.what;

    // 255 bytes pass, 256 fail, and a character counts by its UTF-8 bytes.
    const RenameOptions plain = options([](RenameOptions& o) { o.preserveExtension = false; });
    EXPECT_TRUE(plain.proposedName(QString(255, 'a'), 0));
    EXPECT_EQ(plain.proposedName(QString(256, 'a'), 0), std::unexpected(RenameError::make(Code::invalidName)));
    // This name has only 129 characters, so a limit on QString length would let it pass. In UTF-8
    // it is 127 times 2 plus 2, or 256 bytes, one over the limit.
    EXPECT_EQ(plain.proposedName(QString(127, QChar(0x00e9)) + "ab", 0), std::unexpected(RenameError::make(Code::invalidName)))
        << "254 bytes of é and two more";
}

// Line breaks and tabs are allowed in file names, so a shown name needs one visible mark for each
// of them, while ordinary text such as é must come through unchanged.
TEST(RenamePlanning, ControlCharactersShowAsVisibleMarks) {
    EXPECT_EQ(renameShownName(QStringLiteral("two\nlines.txt")), QStringLiteral("two\u21B5lines.txt"));
    // The literal reads as a tab followed by "here". The \x7F stands last because a hex escape
    // would swallow any hex digits written after it.
    EXPECT_EQ(renameShownName(QStringLiteral("tab\there\r\x7F")), QStringLiteral("tab\u2192here\u240D\u2421"));
    EXPECT_EQ(renameShownName(QStringLiteral("plain name é.png")), QStringLiteral("plain name é.png"));
}

TEST(RenamePlanning, TheDateIsTheDayInTheUsersTimeZone) {
    // A null result means TZ was not set, which differs from set but empty; the restore below
    // depends on that difference.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Pacific/Auckland");
    RenameOptions dated = options([](RenameOptions& o) { o.addDate = true; });
    // In March Auckland is 13 hours ahead of UTC, so 20:00 on the ninth is 09:00 on the tenth
    // there. Formatting the date in its own UTC zone would give the ninth.
    dated.date = QDateTime(QDate(2024, 3, 9), QTime(20, 0), QTimeZone::utc());
    // EXPECT, not ASSERT: a failure here must still reach the lines that restore TZ, or later
    // tests in the process would run in Auckland time.
    EXPECT_EQ(dated.proposedName("a", 0), "2024-03-10-a") << "already the tenth in Auckland";
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
}

TEST(RenamePlanning, OptionsNamesAndEntriesAreChecked) {
    struct Case {
        const char* what;
        RenameOptions options;
        bool valid;
    };
    // Byte limits are tried with two-byte characters too: 128 times é is 256 bytes. The two dates
    // are given in UTC so that they name the same instants on any machine.
    const Case cases[] = {
        {"defaults", options(), true},
        {"start 0 and six digits", options([](RenameOptions& o) { o.start = 0, o.digits = 6; }), true},
        {"a 255-byte prefix", options([](RenameOptions& o) { o.prefix = QString(255, 'p'); }), true},
        {"a 256-byte prefix", options([](RenameOptions& o) { o.prefix = QString(256, 'p'); }), false},
        {"a 256-byte replacement", options([](RenameOptions& o) { o.replacement = QString(128, QChar(0x00e9)); }), false},
        {"start 1000000", options([](RenameOptions& o) { o.start = 1000000; }), false},
        {"start -1", options([](RenameOptions& o) { o.start = -1; }), false},
        {"seven digits", options([](RenameOptions& o) { o.digits = 7; }), false},
        {"a date in year 10000",
         options([](RenameOptions& o) { o.date = QDateTime(QDate(10000, 1, 1), QTime(0, 0), QTimeZone::utc()); }), false},
        {"the last second of 9999",
         options([](RenameOptions& o) { o.date = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), QTimeZone::utc()); }), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.options.isValid(), c.valid) << c.what;

    // The rule follows what a Linux file name can hold, not what looks tidy: spaces, colons and
    // control characters pass, while a slash, a zero byte, the two dot names and more than 255
    // bytes do not. The name with the zero character is joined from pieces because a C string
    // would end at it.
    const std::pair<QString, bool> names[] = {
        {"", false}, {"   ", true}, {"two\nlines", true}, {".", false}, {"..", false}, {"...", true},
        {" leading", true}, {"a/b", false}, {"a:b", true}, {"10:00:00.png", true}, {QString("a") + QChar(0x0007), true},
        {QString("a") + QChar(0) + "b", false}, {QString(255, 'x'), true}, {QString(256, 'x'), false},
    };
    for (const auto& [name, valid] : names)
        EXPECT_EQ(isValidRenameName(name), valid) << name.toStdString();

    // One identity serves for both the file and its folder, which isValid accepts.
    const RenameIdentity identity{"f3c1-ext4", 42, 1, 2, 10, 3, 4};
    const RenameEntry entry{QUuid::createUuid(), "/home/anna/Pictures", "ref", identity, identity, "a.jpg", "b.jpg", {}};
    EXPECT_TRUE(entry.isValid());
    // Each change spoils one field of a fresh copy of the valid entry, so a failure points to that
    // field's check. The sizes sit just past the limits: a slash plus 8192 letters is 8193 bytes,
    // and 65537 is 64 KiB plus one.
    const std::pair<const char*, void (*)(RenameEntry&)> broken[] = {
        {"a relative folder", [](RenameEntry& e) { e.parentPath = "Pictures"; }},
        {"a folder path over 8192 bytes", [](RenameEntry& e) { e.parentPath = "/" + QString(8192, 'p'); }},
        {"no folder reference", [](RenameEntry& e) { e.parentBookmark.clear(); }},
        {"a folder reference over 64 KiB", [](RenameEntry& e) { e.parentBookmark = QByteArray(65537, 'r'); }},
        {"no volume", [](RenameEntry& e) { e.identity.volume.clear(); }},
        {"a volume id of 100 characters", [](RenameEntry& e) { e.parentIdentity.volume = QString(100, 'v'); }},
        {"inode 0", [](RenameEntry& e) { e.identity.inode = 0; }},
        {"a negative size", [](RenameEntry& e) { e.identity.size = -1; }},
        {"an invalid new name", [](RenameEntry& e) { e.proposedName = "a/b"; }},
    };
    for (const auto& [what, change] : broken) {
        RenameEntry changed = entry;
        change(changed);
        EXPECT_FALSE(changed.isValid()) << what;
    }
    RenameEntry withIssue = entry;
    withIssue.issue = RenameError::make(Code::collision).message;
    EXPECT_TRUE(withIssue.isValid()) << "an issue is the engine's to judge";

    RenamePreview preview;
    RenameEntry same = entry;
    same.proposedName = same.originalName;
    // One entry of each kind: a new name without an issue counts as a change, a new name with an
    // issue counts only as an issue, and an unchanged name counts as neither.
    preview.entries = {entry, withIssue, same};
    EXPECT_EQ(preview.changeCount(), 1);
    EXPECT_EQ(preview.issueCount(), 1);
}

TEST(RenamePlanning, OptionsAndEntriesKeepTheirJsonForm) {
    RenameOptions set = options([](RenameOptions& o) {
        o.find = "a\"b", o.replacement = "é", o.numbering = RenameNumbering::suffix, o.start = 10, o.digits = 2,
        o.addDate = true;
    });
    // The date is stored as seconds since the start of 2001 in UTC, fraction included, so one and
    // a half seconds after midnight becomes 1.5.
    set.date = QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 500), QTimeZone::utc());
    const QByteArray json = set.encoded();
    // The comparison is byte for byte, so key order matters. QJsonObject sorts its keys, so
    // writing the options through it would not give this order.
    EXPECT_EQ(json, QByteArray("{\"find\":\"a\\\"b\",\"replacement\":\"é\",\"prefix\":\"\",\"suffix\":\"\","
                               "\"preserveExtension\":true,\"numbering\":\"After Name\",\"start\":10,\"digits\":2,"
                               "\"addDate\":true,\"date\":1.5}"));
    EXPECT_EQ(RenameOptions::decode(json), set);

    const QJsonObject stored = QJsonDocument::fromJson(json).object();
    QJsonObject extra = stored;
    extra.insert("later", 1);
    EXPECT_EQ(RenameOptions::fromJson(extra), set) << "an unknown key is ignored";
    // Taking the keys from the encoded form means a newly added field is tested here as well; none
    // may be silently defaulted when absent.
    for (const QString& key : stored.keys()) {
        QJsonObject missing = stored;
        missing.remove(key);
        EXPECT_FALSE(RenameOptions::fromJson(missing)) << "without " << key.toStdString();
    }
    QJsonObject unknown = stored;
    unknown.insert("numbering", "Middle");
    EXPECT_FALSE(RenameOptions::fromJson(unknown));
    QJsonObject far = stored;
    far.insert("date", 1e300);
    // Decoding checks the form and isValid checks the range, so a caller reading stored options
    // needs both steps.
    const auto farOptions = RenameOptions::fromJson(far);
    ASSERT_TRUE(farOptions) << "decodes";
    EXPECT_FALSE(farOptions->isValid()) << "and fails the check";
    EXPECT_FALSE(RenameOptions::decode("[1]"));

    for (RenameNumbering numbering : allRenameNumberings)
        EXPECT_EQ(renameNumberingFromText(renameNumberingText(numbering)), numbering);
    // The texts are not the enumerators' names: undone is written "Restored" and uncertain "Check
    // Files".
    EXPECT_EQ(renameOutcomeText(RenameOutcome::undone), "Restored");
    EXPECT_EQ(renameOutcomeFromText("Check Files"), RenameOutcome::uncertain);

    // Every field exactly, an inode using all 64 bits included.
    const RenameIdentity identity{"f3c1-ext4", 18446744073709551615ull, -1, 999999999, 10, 3, 4};
    // The folder reference is raw bytes, here 00 and ff. The explicit length 2 is needed because a
    // C string would stop at the zero.
    RenameEntry entry{QUuid::createUuid(), "/home/anna", QByteArray("\x00\xff", 2), identity, identity, "a", "b", {}};
    EXPECT_FALSE(entry.encoded().contains("issue")) << "no issue, no key";
    // The largest 64-bit value fits neither a signed 64-bit integer nor a double exactly, so it
    // has to be checked in the text itself; passed through a double it would become
    // 18446744073709551616.
    EXPECT_TRUE(entry.encoded().contains("\"inode\":18446744073709551615"));
    EXPECT_EQ(RenameEntry::decode(entry.encoded()), entry);
    entry.issue = "Held.";
    EXPECT_EQ(RenameEntry::decode(entry.encoded()), entry);
    const QString bookmark = QString::fromLatin1(entry.parentBookmark.toBase64());
    // QByteArray::fromBase64 skips characters it does not know by default, so refusing this text
    // takes strict decoding.
    EXPECT_FALSE(RenameEntry::decode(entry.encoded().replace(bookmark.toLatin1(), "not base64!")));
    // Converted to unsigned, -1 would wrap to the very inode this entry holds and pass unnoticed,
    // so the sign itself must be refused.
    EXPECT_FALSE(RenameEntry::decode(entry.encoded().replace("\"inode\":18446744073709551615", "\"inode\":-1")));
}

TEST(RenamePlanning, FilesAreNumberedInNameOrderAndClashesFoundByComposedFoldedNames) {
    // Case is ignored and digits compare as numbers, giving 1, 2, 10. Plain character order would
    // put IMG10 first, because capitals sort before small letters.
    EXPECT_EQ(renameNumberingOrder({"/p/IMG10.jpg", "/p/img2.jpg", "/p/Img1.jpg"}),
              (QStringList{"/p/Img1.jpg", "/p/img2.jpg", "/p/IMG10.jpg"}));

    const QString composed = QString::fromUtf8("\u00e9t\u00e9.txt");
    const QString decomposed = QString::fromUtf8("e\u0301te\u0301.txt");
    // The composed and decomposed spellings must share a key whether the folder is case-sensitive,
    // ignores case, or is not known to do either.
    for (std::optional<bool> sensitive : {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>()})
        EXPECT_EQ(renameCollisionKey("/p", composed, sensitive), renameCollisionKey("/p", decomposed, sensitive));
    EXPECT_NE(renameCollisionKey("/p", "A.txt", true), renameCollisionKey("/p", "a.txt", true));
    EXPECT_EQ(renameCollisionKey("/p", "A.txt", false), renameCollisionKey("/p", "a.txt", false));
    // With the answer unknown, the key errs towards reporting a clash that may not exist rather
    // than missing a real one.
    EXPECT_EQ(renameCollisionKey("/p", "A.txt", std::nullopt), renameCollisionKey("/p", "a.txt", std::nullopt))
        << "not known counts as ignoring case";
    EXPECT_NE(renameCollisionKey("/P", "a.txt", false), renameCollisionKey("/p", "a.txt", false))
        << "the folder is taken as it is";

    // The full wording is pinned, including the system error number set into the text, so any edit
    // to these messages has to be made here too.
    const std::pair<RenameError, const char*> messages[] = {
        {RenameError::make(Code::system, 13), "The system could not rename this file (error 13). Check access and try a new preview."},
        {RenameError::make(Code::unsupported),
         "This volume cannot prevent destination overwrite during rename. Use a volume that supports exclusive "
         "renaming, such as ext4, XFS or Btrfs."},
        {RenameError::make(Code::collision), "The destination name is already in use. No file was overwritten."},
    };
    for (const auto& [error, message] : messages)
        EXPECT_EQ(error.message, QString::fromUtf8(message));
}

} // namespace
} // namespace talvorn::files
