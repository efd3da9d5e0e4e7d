/*
 * Checks which favorite lists the settings section accepts from a file and how it decodes them,
 * using generated favorites turned into JSON, with the error kind or the field named whenever a
 * list is refused.
 */
#include "TALVORN/files/favorites/FavoritesSettingsSection.h"

#include "TALVORN/files/favorites/PortableFavorite.h"
#include "TALVORN/vocabulary/PortableRecordList.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>

namespace talvorn {
namespace {

// Each favorite gets a fresh id, so a list from here has no duplicates unless a test makes one.
QList<PortableFavorite> favorites(int count) {
    QList<PortableFavorite> list;
    for (int i = 0; i < count; ++i)
        list.append(PortableFavorite{QUuid::createUuid(), SavedFolderKind::favorite});
    return list;
}

TEST(FavoritesSettingsSectionTest, AFileListIsAcceptedUpToAHundredFoldersEachOnce) {
    const auto section = favoritesSettingsSection();
    QList<PortableFavorite> twice = favorites(2);
    // The shared id alone makes these two the same folder.
    twice[1].id = twice[0].id;
    struct Case {
        const char* name;
        QJsonValue list;
        bool accepted;
    };
    const QList<Case> cases{
        {"no folder", QJsonArray{}, true},
        {"a hundred folders", portable::arrayOf(favorites(100)), true},
        {"a hundred and one folders", portable::arrayOf(favorites(101)), false},
        {"one folder twice", portable::arrayOf(twice), false},
        {"no list", QJsonObject{}, false},
    };
    for (const Case& each : cases) {
        const auto accepted = section->accepted(each.list);
        EXPECT_EQ(accepted.has_value(), each.accepted) << each.name;
        if (!accepted) {
            // Each refusal has the same kind, whether the cause is the length, a duplicate or the
            // wrong JSON type.
            EXPECT_EQ(accepted.error().kind, ConfigurationTransferError::Kind::invalid) << each.name;
        }
    }
}

TEST(FavoritesSettingsSectionTest, DecodingRewritesEachFolderAndNamesTheOneThatDoesNotRead) {
    const auto section = favoritesSettingsSection();
    const QJsonArray list = portable::arrayOf(favorites(2));
    QJsonObject extra = list.at(0).toObject();
    extra.insert(QStringLiteral("name"), QStringLiteral("Work"));
    const auto decoded = section->decoded(QJsonArray{extra, list.at(1)});
    ASSERT_OK(decoded);
    // Comparing with the untouched list shows both that "name" is gone and that the other fields
    // survive.
    EXPECT_EQ(*decoded, list) << "a field the format does not carry is dropped";

    QJsonObject unknownKind = list.at(1).toObject();
    unknownKind.insert(QStringLiteral("kind"), QStringLiteral("somewhere"));
    const auto unreadable = section->decoded(QJsonArray{list.at(0), unknownKind});
    ASSERT_FALSE(unreadable);
    // The position counts from one: the bad entry has index 1 in the array and is reported as [2].
    EXPECT_EQ(unreadable.error().field, QStringLiteral("[2].kind"));
}

} // namespace
} // namespace talvorn
