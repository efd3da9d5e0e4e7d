/*
 * Pins down what a library of saved folders may contain and how it survives the trip to JSON and
 * back. The helpers build archives that are valid as they stand, and each test then changes one
 * thing, so a failure points to a single rule. Encoding checks the rules before it gives any
 * bytes, and decoding checks them again after reading. Decoding errors are a variant that keeps
 * unreadable JSON apart from readable JSON that breaks a rule.
 */
#include "TALVORN/files/favorites/FolderFavoritesArchive.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace talvorn {
namespace {

// Entries differ in identity by inode alone, while the id is new on each call. Calling it twice
// with the same inode therefore gives a repeated identity under two ids.
SavedFolder folder(quint64 inode, const QString& name = QStringLiteral("Work")) {
    SavedFolder out;
    out.id = QUuid::createUuid();
    out.name = name;
    out.reference = {QByteArrayLiteral("bookmark"), QStringLiteral("/home/al/Work"),
                     {QStringLiteral("fsid:0011"), inode, 1'700'000'000, 5}};
    return out;
}

// Inodes count from 1 because 0 is invalid. Recents count from 1 again, so the first recent has
// the first folder's identity; that is allowed, since uniqueness is not checked across the two
// lists.
FolderFavoritesArchive archiveOf(int folders, int recents) {
    FolderFavoritesArchive archive;
    for (int i = 0; i < folders; ++i)
        archive.folders.append(folder(quint64(i + 1)));
    for (int i = 0; i < recents; ++i)
        archive.recents.append(folder(quint64(i + 1)));
    return archive;
}

struct Case {
    const char* what;
    // Applied to a fresh valid archive with one folder and no recents, so it needs to set just the
    // detail under test.
    std::function<void(FolderFavoritesArchive&)> change;
    bool valid;
};

TEST(FolderFavoritesArchiveTest, RulesHoldAtTheirEdges) {
    // The explicit reference return type matters: without it the lambda would return a copy and
    // the changes would be lost.
    const auto first = [](FolderFavoritesArchive& a) -> SavedFolder& { return a.folders[0]; };
    // Most limits are tried at the last good value and the first bad one. The first name is 79
    // letters plus an e and a combining accent: 81 code units but 80 graphemes, so it passes. The
    // path limit includes the slash: 1 + 16,383 = 16,384 bytes is valid. Saved folders must differ
    // in both id and identity, whereas recents may repeat an identity but not an id.
    const std::vector<Case> cases{
        {"80 graphemes", [&](auto& a) { first(a).name = QString(79, QLatin1Char('a')) + QStringLiteral("e\u0301"); }, true},
        {"81 graphemes", [&](auto& a) { first(a).name = QString(81, QLatin1Char('a')); }, false},
        {"blank name", [&](auto& a) { first(a).name = QStringLiteral(" \n\t"); }, false},
        {"padded name", [&](auto& a) { first(a).name = QStringLiteral("  Work  "); }, true},
        {"65,536-byte bookmark", [&](auto& a) { first(a).reference.bookmark = QByteArray(65'536, 'b'); }, true},
        {"65,537-byte bookmark", [&](auto& a) { first(a).reference.bookmark = QByteArray(65'537, 'b'); }, false},
        {"no bookmark", [&](auto& a) { first(a).reference.bookmark.clear(); }, false},
        {"root path", [&](auto& a) { first(a).reference.lastKnownPath = QStringLiteral("/"); }, true},
        {"relative path", [&](auto& a) { first(a).reference.lastKnownPath = QStringLiteral("home/al"); }, false},
        {"16,384-byte path", [&](auto& a) { first(a).reference.lastKnownPath = QLatin1Char('/') + QString(16'383, QLatin1Char('p')); }, true},
        {"16,385-byte path", [&](auto& a) { first(a).reference.lastKnownPath = QLatin1Char('/') + QString(16'384, QLatin1Char('p')); }, false},
        {"empty volume", [&](auto& a) { first(a).reference.identity.volume.clear(); }, false},
        {"1,025-byte volume", [&](auto& a) { first(a).reference.identity.volume = QString(1'025, QLatin1Char('v')); }, false},
        {"inode 0", [&](auto& a) { first(a).reference.identity.inode = 0; }, false},
        {"birth 1970", [&](auto& a) { first(a).reference.identity.birthSeconds = 0; }, false},
        {"negative nanoseconds", [&](auto& a) { first(a).reference.identity.birthNanoseconds = -1; }, false},
        {"a whole second of nanoseconds", [&](auto& a) { first(a).reference.identity.birthNanoseconds = 1'000'000'000; }, false},
        {"999,999,999 nanoseconds", [&](auto& a) { first(a).reference.identity.birthNanoseconds = 999'999'999; }, true},
        {"version 2", [](auto& a) { a.version = 2; }, false},
        {"100 folders", [](auto& a) { a = archiveOf(100, 0); }, true},
        {"101 folders", [](auto& a) { a = archiveOf(101, 0); }, false},
        {"20 recents", [](auto& a) { a = archiveOf(1, 20); }, true},
        {"21 recents", [](auto& a) { a = archiveOf(1, 21); }, false},
        {"repeated folder id", [&](auto& a) { a.folders.append(folder(9)); a.folders[1].id = first(a).id; }, false},
        {"repeated folder identity", [&](auto& a) { a.folders.append(first(a)); a.folders[1].id = QUuid::createUuid(); }, false},
        {"repeated recent identity", [&](auto& a) { a.recents = {folder(1), folder(1)}; }, true},
        {"repeated recent id", [&](auto& a) { a.recents = {folder(1), folder(2)}; a.recents[1].id = a.recents[0].id; }, false},
        {"recent shares a saved id", [&](auto& a) { a.recents = {first(a)}; }, true},
        {"recents while not remembered", [&](auto& a) { a.recents = {folder(3)}; a.remembersRecents = false; }, false},
    };
    for (const Case& c : cases) {
        FolderFavoritesArchive archive = archiveOf(1, 0);
        c.change(archive);
        EXPECT_EQ(archive.isValid(), c.valid) << c.what;
        // An archive that breaks a rule cannot be encoded, so isValid and encoded must agree in
        // each case.
        const auto encoded = archive.encoded();
        EXPECT_EQ(encoded.has_value(), c.valid) << c.what;
        if (!c.valid) {
            EXPECT_EQ(encoded.error(), FolderFavoritesError::invalidLibrary) << c.what;
        }
    }
}

TEST(FolderFavoritesArchiveTest, EncodedLibraryReadsBackExactlyWithTheLargestInode) {
    FolderFavoritesArchive archive = archiveOf(2, 1);
    // This is 2^64 - 1, far above 2^53, up to which a double holds every integer. A number passed
    // through a double would come back changed, so the digits are checked in the text as well.
    archive.folders[0].reference.identity.inode = std::numeric_limits<quint64>::max();
    archive.folders[0].kind = SavedFolderKind::project;
    archive.folders[0].name = QStringLiteral("  Ünïcode \"quoted\" ");
    // The odd 123 milliseconds show whether the date keeps its fraction of a second.
    archive.folders[1].lastOpened = QDateTime::fromMSecsSinceEpoch(1'765'000'000'123, Qt::UTC);
    const auto bytes = archive.encoded();
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(bytes->contains("\"inode\":18446744073709551615"));
    // Three entries are written, two folders and a recent, and one of them has a date, so the key
    // must appear once.
    EXPECT_EQ(bytes->count("lastOpened"), 1) << "an absent date is left out";
    const auto decoded = FolderFavoritesArchive::decode(*bytes);
    ASSERT_TRUE(decoded.has_value());
    // Equality also covers the name's outer spaces, quotes and accents: they are stored as they
    // are, not trimmed.
    EXPECT_EQ(*decoded, archive);
}

TEST(FolderFavoritesArchiveTest, TheTwoMebibyteLimitHoldsBothWays) {
    // The bookmarks alone come to 40 x 65,536 = 2,621,440 bytes, above the limit of 2,097,152. The
    // count and each bookmark are within their own limits, so the error is libraryFull and not
    // invalidLibrary.
    FolderFavoritesArchive archive = archiveOf(40, 0);
    for (SavedFolder& entry : archive.folders)
        entry.reference.bookmark = QByteArray(65'536, 'x');
    const auto encoded = archive.encoded();
    ASSERT_FALSE(encoded.has_value());
    EXPECT_EQ(encoded.error(), FolderFavoritesError::libraryFull);

    // One byte over 2 MiB. The error is the library's and not the JSON reader's, so the size
    // decides before the content does.
    const auto tooLarge = FolderFavoritesArchive::decode(QByteArray(2'097'153, ' '));
    ASSERT_FALSE(tooLarge.has_value());
    EXPECT_EQ(std::get<FolderFavoritesError>(tooLarge.error()), FolderFavoritesError::invalidLibrary);
    // Exactly 2 MiB is read: white space around an archive is still an archive.
    QByteArray padded = *archiveOf(1, 0).encoded();
    // The size is read before anything is appended, so the result is exactly 2,097,152 bytes.
    padded += QByteArray(2'097'152 - padded.size(), ' ');
    EXPECT_TRUE(FolderFavoritesArchive::decode(padded).has_value());
}

TEST(FolderFavoritesArchiveTest, MalformedJsonIsTheReadersFailureAndABrokenRuleIsAnInvalidLibrary) {
    const QByteArray good = *archiveOf(1, 0).encoded();
    // A missing flag is a reading failure and is not filled in with a default. The leading comma
    // goes too, so what remains is still well-formed JSON.
    QByteArray noFlag = good;
    noFlag.replace(",\"remembersRecents\":true", "");
    // Kind names are matched with their case, so "favorite" is an unknown kind.
    QByteArray lowerKind = good;
    lowerKind.replace("\"Favorite\"", "\"favorite\"");
    for (const QByteArray& data : {QByteArray(), QByteArray("{"), noFlag, lowerKind}) {
        const auto decoded = FolderFavoritesArchive::decode(data);
        ASSERT_FALSE(decoded.has_value()) << data.left(80).constData();
        EXPECT_TRUE(std::holds_alternative<FolderArchiveDecodingError>(decoded.error())) << data.left(80).constData();
    }
    // This is well-formed and has every field, so it gets past the reader and fails on the version
    // rule. Had replace found nothing to change, decoding would succeed and the next assertion
    // would fail.
    QByteArray version2 = good;
    version2.replace("\"version\":1", "\"version\":2");
    const auto decoded = FolderFavoritesArchive::decode(version2);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(std::get<FolderFavoritesError>(decoded.error()), FolderFavoritesError::invalidLibrary);
}

} // namespace
} // namespace talvorn
