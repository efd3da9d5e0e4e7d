/*
 * Checks a set of named charge profiles through loading, validation, editing and saving, using a
 * test store whose values and write count the tests read directly. A library comes from load or
 * makeDefault; saving and removing then hand back an optional new library, empty when the change
 * is refused, and save puts the result in the store. Loading leaves the write count alone, even
 * when the stored bytes are refused. The last test exercises the text check by itself.
 */
#include "TALVORN/power/charge/ChargeProfileLibrary.h"
#include "TALVORN/power/charge/ChargeText.h"
#include "tests/power/charge/MemoryBatteryData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The defaults, limit 80, resume 70 and temperature 40, are valid together, so a case that changes
// one value fails for that value alone. Each call makes a new id, so two profiles with the same
// name still count as different ones.
NamedChargeProfile profile(QString name, int limit = 80, int resume = 70, int temperature = 40) {
    return {QUuid::createUuid(), std::move(name), ChargeProfile{limit, resume, temperature}};
}

TEST(ChargeProfileLibraryTest, nothingStoredGivesAFreshDeskAndWritesNothing) {
    testing::MemoryBatteryData store;
    const auto first = ChargeProfileLibrary::load(store);
    const auto second = ChargeProfileLibrary::load(store);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->profiles.size(), 1);
    EXPECT_EQ(first->profiles[0].name, QStringLiteral("Desk"));
    EXPECT_EQ(first->profiles[0].configuration, (ChargeProfile{60, 55, 40}));
    EXPECT_EQ(first->selectedID, first->profiles[0].id);
    // With nothing stored, each load builds its own default with a new id. That id does not last
    // until the library is saved.
    EXPECT_NE(first->profiles[0].id, second->profiles[0].id);
    EXPECT_EQ(store.writes, 0);
}

// Cases sit on or just past a bound. Resume must be strictly below the limit, so 80 with 80 fails
// while 20 with 19 passes. Outer spaces are allowed in a name, but a name of spaces alone or one
// ending in a line feed is not.
TEST(ChargeProfileLibraryTest, profileChecksFollowTheirBounds) {
    struct Case {
        const char* what;
        NamedChargeProfile profile;
        bool valid;
    };
    // Each x becomes one flag made of two code points of four UTF-8 bytes each, so 41 flags take
    // 41 × 8 = 328 bytes. A reader sees only 41 characters, so a length check that counted visible
    // characters against 80 would wrongly accept this name.
    const QString flags = QString(41, QChar('x')).replace(QStringLiteral("x"), QStringLiteral("\U0001F1E9\U0001F1EA"));
    const Case cases[] = {
        {"limit 20 resume 19", profile("A", 20, 19), true},
        {"resume equals limit", profile("A", 80, 80), false},
        {"resume 9", profile("A", 80, 9), false},
        {"limit 19", profile("A", 19, 10), false},
        {"limit 101", profile("A", 101, 50), false},
        {"temperature 29", profile("A", 80, 70, 29), false},
        {"temperature 51", profile("A", 80, 70, 51), false},
        {"only spaces", profile("   "), false},
        {"spaces around Desk", profile("  Desk  "), true},
        {"ends with a line feed", profile("Desk\n"), false},
        {"zero-width joiner", profile(QStringLiteral("a\u200Db")), false},
        {"80 letters", profile(QString(80, QChar('a'))), true},
        {"81 letters", profile(QString(81, QChar('a'))), false},
        {"41 flags, 328 bytes", profile(flags), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.profile.isValid(), c.valid) << c.what;
}

TEST(ChargeProfileLibraryTest, storedLibrariesThatFailTheirChecksStayStored) {
    testing::MemoryBatteryData store;
    const ChargeProfileLibrary good = ChargeProfileLibrary::makeDefault();
    // Every call parses a new copy of the good library and applies one change, so a refusal comes
    // from that change and not from an earlier one.
    const auto variant = [&](auto change) {
        QJsonObject object = QJsonDocument::fromJson(good.encode()).object();
        change(object);
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    };
    QJsonObject sample = QJsonDocument::fromJson(good.encode()).object();
    const QJsonObject oneProfile = sample[QStringLiteral("profiles")].toArray()[0].toObject();
    // Covers another version, no profiles, the same id twice, a selection that matches no profile,
    // a missing field, oversized data and broken JSON.
    const QList<QByteArray> refused = {
        variant([](QJsonObject& o) { o[QStringLiteral("version")] = 2; }),
        variant([](QJsonObject& o) { o[QStringLiteral("profiles")] = QJsonArray(); }),
        variant([&](QJsonObject& o) { o[QStringLiteral("profiles")] = QJsonArray{oneProfile, oneProfile}; }),
        variant([](QJsonObject& o) { o[QStringLiteral("selectedID")] = QUuid::createUuid().toString(QUuid::WithoutBraces); }),
        variant([&](QJsonObject& o) {
            // Qt's JSON values are copied out, not referenced, so the edited configuration has to
            // be put back into the profile and the profile into the library. Without that the
            // field would still be there and the load would succeed.
            QJsonObject p = oneProfile;
            QJsonObject c = p[QStringLiteral("configuration")].toObject();
            c.remove(QStringLiteral("maximumTemperature"));
            p[QStringLiteral("configuration")] = c;
            o[QStringLiteral("profiles")] = QJsonArray{p};
        }),
        QByteArray(65'537, ' '),
        QByteArray("{"),
    };
    for (const QByteArray& bytes : refused) {
        store.values.insert(ChargeProfileLibrary::storageSuffix, bytes);
        EXPECT_FALSE(ChargeProfileLibrary::load(store)) << bytes.left(200).toStdString();
        // A refused load must leave the bytes exactly as they were, so data this code cannot read
        // is not lost to a default.
        EXPECT_EQ(store.values.value(ChargeProfileLibrary::storageSuffix), bytes);
    }
    EXPECT_EQ(store.writes, 0);

    // An unknown key is ignored, not refused, and the result equals the library without it.
    store.values.insert(ChargeProfileLibrary::storageSuffix,
                        variant([](QJsonObject& o) { o[QStringLiteral("extra")] = true; }));
    const auto loaded = ChargeProfileLibrary::load(store);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, good);
    // Beyond what the settings store hands out at all, it counts as nothing stored.
    store.values.insert(ChargeProfileLibrary::storageSuffix, QByteArray(1'048'577, ' '));
    EXPECT_TRUE(ChargeProfileLibrary::load(store));
}

TEST(ChargeProfileLibraryTest, savingReplacesInPlaceAppendsUpToThirtyTwoAndSelects) {
    ChargeProfileLibrary library = ChargeProfileLibrary::makeDefault();
    const NamedChargeProfile travel = profile("Travel", 100, 95, 45);
    auto added = library.saving(travel);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->profiles.size(), 2);
    EXPECT_EQ(added->selectedID, travel.id);

    // The copy keeps its id, which is how saving recognises it: the entry at index 0 is replaced
    // and becomes selected. Limit 70 still lies above the resume value of 55.
    NamedChargeProfile desk = added->profiles[0];
    desk.configuration.limit = 70;
    const auto replaced = added->saving(desk);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->profiles[0], desk);
    EXPECT_EQ(replaced->selectedID, desk.id);

    ChargeProfileLibrary full = library;
    // Starts with one profile and adds P1 to P31, which makes 32; the next new id is refused.
    while (full.profiles.size() < 32)
        full = *full.saving(profile(QStringLiteral("P%1").arg(full.profiles.size())));
    EXPECT_FALSE(full.saving(profile("One too many")));
    // This library is far from full, so the refusal can only come from the invalid limit of 19.
    EXPECT_FALSE(library.saving(profile("Bad", 19, 10)));
}

TEST(ChargeProfileLibraryTest, removingKeepsOneAndMovesTheSelection) {
    ChargeProfileLibrary library = ChargeProfileLibrary::makeDefault();
    // The only profile cannot be removed, since a library without profiles would not load again.
    EXPECT_FALSE(library.removing(library.selectedID));
    const NamedChargeProfile travel = profile("Travel");
    const NamedChargeProfile work = profile("Work");
    library = *library.saving(travel);
    library = *library.saving(work);
    const QUuid desk = library.profiles[0].id;
    // Work was saved last and is selected. Removing it selects Desk, the first profile, not its
    // neighbour Travel, while removing Travel leaves Work selected.
    const auto withoutSelected = library.removing(work.id);
    ASSERT_TRUE(withoutSelected);
    EXPECT_EQ(withoutSelected->selectedID, desk);
    const auto withoutOther = library.removing(travel.id);
    ASSERT_TRUE(withoutOther);
    EXPECT_EQ(withoutOther->selectedID, work.id);
    EXPECT_FALSE(library.removing(QUuid::createUuid()));
}

TEST(ChargeProfileLibraryTest, saveWritesCompactJsonThatLoadsBackAndRefusesInvalidLibraries) {
    testing::MemoryBatteryData store;
    ChargeProfileLibrary library = *ChargeProfileLibrary::makeDefault().saving(profile("  Desk 2  "));
    ASSERT_TRUE(library.save(store));
    const QByteArray stored = store.values.value(ChargeProfileLibrary::storageSuffix);
    EXPECT_FALSE(stored.contains('\n'));
    EXPECT_EQ(*ChargeProfileLibrary::load(store), library);
    library.version = 2;
    EXPECT_FALSE(library.save(store));
    // The count stays at one because the library with version 2 is refused before anything is
    // written.
    EXPECT_EQ(store.writes, 1);
}

TEST(ChargeProfileLibraryTest, controlAndFormatCharactersAreFoundScalarByScalar) {
    EXPECT_FALSE(ChargeText::containsControlCharacters(QString()));
    // The battery emoji is a surrogate pair in UTF-16. Judging its halves one at a time could
    // reject an ordinary name.
    EXPECT_FALSE(ChargeText::containsControlCharacters(QStringLiteral("Desk \U0001F50B")));
    for (const char16_t c : {u'\t', u'\r', u'\u00AD', u'\u200B', u'\uFEFF', u'\u200E'})
        EXPECT_TRUE(ChargeText::containsControlCharacters(QStringLiteral("a") + QChar(c))) << int(c);
}

} // namespace
} // namespace talvorn
