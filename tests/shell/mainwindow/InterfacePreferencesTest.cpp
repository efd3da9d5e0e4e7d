/*
 * Pins the stored form of the interface preferences: the exact JSON a record encodes to, what the
 * decoder refuses, which values validation accepts, and how an old record gains tiles added since.
 * Encoding and decoding are checked against each other through round trips, while isValid is tried
 * on records changed in memory, so errors of shape and errors of bounds are covered separately. An
 * optional field that is std::nullopt in the record is left out of the JSON, and the tests treat
 * that as different from an empty or default value.
 */
#include "TALVORN/shell/mainwindow/InterfacePreferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using T = ControlTile;

// Input that does not parse, or whose root is not an object, comes back as an empty object without
// an error, so this suits only JSON known to be good.
QJsonObject objectOf(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

// Bytes are compared instead of parsed fields, so a changed key order, stray whitespace or a newly
// written optional field fails here.
TEST(InterfacePreferencesTest, ANewRecordEncodesOnlyItsRequiredFieldsAndSeenTilesWithSortedKeys) {
    const InterfacePreferences record;
    const QByteArray json = record.toJson();
    EXPECT_EQ(
        json,
        QByteArray(
            "{\"hiddenDestinations\":[],\"notchEnabled\":false,\"notchOnDisplaysWithoutNotch\":false,"
            "\"notchPresence\":\"whileActive\",\"panelTiles\":[\"keepAwake\",\"microphone\",\"capture\","
            "\"clipboard\",\"shelf\",\"sound\",\"battery\",\"system\",\"windows\",\"displays\"],"
            "\"seenTiles\":[\"keepAwake\",\"microphone\",\"sound\",\"capture\",\"clipboard\",\"battery\","
            "\"system\",\"shelf\",\"windows\",\"displays\",\"aiUsage\",\"cleanPaste\",\"wallpaper\","
            "\"dictation\",\"todo\",\"timer\",\"quickToggles\"],\"version\":1}"));
    EXPECT_TRUE(record.isValid());
    EXPECT_EQ(InterfacePreferences::fromJson(json), record);
}

TEST(InterfacePreferencesTest, EveryFieldSurvivesARoundTrip) {
    InterfacePreferences record;
    record.notchEnabled = true;
    record.notchPresence = NotchPresence::hover;
    record.notchGlass = false;
    record.panelNowPlaying = false;
    record.hapticFeedback = true;
    record.notchShortcuts = QStringList{QStringLiteral("Résumé ✨")};
    record.notchTabOrder = QStringList{QStringLiteral("tray"), QStringLiteral("media")};
    record.notchScreen = NotchScreen::pointer;
    record.notchHoverDelay = 0.35;
    record.homeTiles = QList<T>{T::timer, T::todo};
    MenuBarLook look = MenuBarLook::standard(MenuBarValueKind::aiUsage);
    look.label = QStringLiteral("AI");
    look.providers = QStringList{QStringLiteral("claude")};
    record.menuBarLooks = QMap<MenuBarValueKind, MenuBarLook>{{MenuBarValueKind::aiUsage, look}};
    record.menuBarExtras = QList<MenuBarValueKind>{MenuBarValueKind::cpu, MenuBarValueKind::timer};
    record.hiddenDestinations = {TalvornDestination::mouse};
    record.favoriteDestinations = QList<TalvornDestination>{TalvornDestination::system};
    // A record without a seen list is a state of its own, which migration depends on, so it must
    // come back as nullopt and not as an empty list.
    record.seenTiles = std::nullopt;

    const QByteArray json = record.toJson();
    EXPECT_EQ(InterfacePreferences::fromJson(json), record);
    EXPECT_TRUE(json.contains("\"notchHoverDelay\":0.35"));
    EXPECT_FALSE(json.contains("seenTiles"));
    // None of the values set above holds a colon or comma followed by a space, so a match could
    // come only from formatting.
    EXPECT_FALSE(json.contains(": ") || json.contains(", ") || json.contains('\n')) << "compact form";
}

TEST(InterfacePreferencesTest, DecodingRefusesMissingRequiredFieldsAndUnknownNames) {
    // Each damage below is applied to a copy of this valid record, so a refusal can be blamed on
    // that one change.
    const QJsonObject base = objectOf(InterfacePreferences().toJson());
    const std::function<void(QJsonObject&)> damages[] = {
        [](QJsonObject& o) { o.remove(QStringLiteral("hiddenDestinations")); },
        [](QJsonObject& o) { o.remove(QStringLiteral("version")); },
        [](QJsonObject& o) { o.remove(QStringLiteral("notchPresence")); },
        [](QJsonObject& o) {
            o.insert(QStringLiteral("panelTiles"), QJsonArray{QStringLiteral("keepawake")});
        },
        [](QJsonObject& o) {
            o.insert(QStringLiteral("hiddenDestinations"), QJsonArray{QStringLiteral("nowhere")});
        },
        [](QJsonObject& o) { o.insert(QStringLiteral("notchScreen"), QStringLiteral("external")); },
        [](QJsonObject& o) { o.insert(QStringLiteral("notchGlass"), 1); },
        [](QJsonObject& o) { o.insert(QStringLiteral("version"), 1.5); },
        [](QJsonObject& o) {
            o.insert(QStringLiteral("menuBarLooks"), QJsonObject{{QStringLiteral("fan"), QJsonObject{}}});
        },
    };
    for (size_t i = 0; i < std::size(damages); ++i) {
        SCOPED_TRACE(i);
        QJsonObject damaged = base;
        damages[i](damaged);
        const auto decoded = InterfacePreferences::fromJson(QJsonDocument(damaged).toJson());
        // Reading error() of a result that holds a value is undefined, so the test stops here if a
        // damaged record is accepted.
        ASSERT_FALSE(decoded.has_value());
        EXPECT_TRUE(decoded.error().endsWith('.'));
    }
    EXPECT_FALSE(InterfacePreferences::fromJson("[1]").has_value());
    EXPECT_FALSE(InterfacePreferences::fromJson("{").has_value());
}

TEST(InterfacePreferencesTest, ValidationEnforcesEachBound) {
    // Each letter is an e followed by a combining accent: nine characters to a reader, eighteen
    // QChar units in the string.
    const QString nineGraphemes =
        QStringLiteral("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301");
    struct Case {
        const char* name;
        std::function<void(InterfacePreferences&)> change;
        bool valid;
    };
    // Several cases sit in pairs around a bound: 200 characters pass and 201 fail, a delay of 1.5
    // passes and 1.6 fails. NaN needs its own case because ordering comparisons with it are false,
    // so a check written as "below 0 or above 1.5" would let it through.
    const Case cases[] = {
        {"version 2", [](auto& p) { p.version = 2; }, false},
        {"17 panel tiles",
         [](auto& p) { p.panelTiles = QList<T>(allControlTiles().begin(), allControlTiles().end()); }, true},
        {"panel tile twice", [](auto& p) { p.panelTiles.append(T::keepAwake); }, false},
        {"home tile twice",
         [](auto& p) {
             p.homeTiles = QList<T>{T::todo, T::todo};
         },
         false},
        {"eight-character label of combined letters",
         [](auto& p) {
             MenuBarLook look;
             // Eight letters in sixteen QChar units: the limit of eight counts whole characters,
             // and a check on size() would refuse this label.
             look.label = QStringLiteral("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301");
             p.menuBarLooks = QMap<MenuBarValueKind, MenuBarLook>{{MenuBarValueKind::cpu, look}};
         },
         true},
        {"nine-character label",
         [&](auto& p) {
             MenuBarLook look;
             look.label = nineGraphemes;
             p.menuBarLooks = QMap<MenuBarValueKind, MenuBarLook>{{MenuBarValueKind::cpu, look}};
         },
         false},
        {"provider twice",
         [](auto& p) {
             MenuBarLook look;
             look.providers = QStringList{QStringLiteral("codex"), QStringLiteral("codex")};
             p.menuBarLooks = QMap<MenuBarValueKind, MenuBarLook>{{MenuBarValueKind::aiUsage, look}};
         },
         false},
        {"extra twice",
         [](auto& p) {
             p.menuBarExtras = QList<MenuBarValueKind>{MenuBarValueKind::gpu, MenuBarValueKind::gpu};
         },
         false},
        {"five shortcuts",
         [](auto& p) {
             // Five different, non-empty names, so the count is the one thing that can be refused.
             p.notchShortcuts = QStringList{"a", "b", "c", "d", "e"};
         },
         false},
        {"empty shortcut", [](auto& p) { p.notchShortcuts = QStringList{QString()}; }, false},
        {"200-character shortcut", [](auto& p) { p.notchShortcuts = QStringList{QString(200, 'x')}; }, true},
        {"201-character shortcut", [](auto& p) { p.notchShortcuts = QStringList{QString(201, 'x')}; }, false},
        {"33 hidden activities",
         [](auto& p) { p.notchHiddenActivities = QStringList(33, QStringLiteral("a")); }, false},
        {"41-character activity", [](auto& p) { p.notchHiddenActivities = QStringList{QString(41, 'a')}; },
         false},
        {"delay 1.5", [](auto& p) { p.notchHoverDelay = 1.5; }, true},
        {"delay 1.6", [](auto& p) { p.notchHoverDelay = 1.6; }, false},
        {"negative delay", [](auto& p) { p.notchHoverDelay = -0.05; }, false},
        {"delay not a number", [](auto& p) { p.notchHoverDelay = std::nan(""); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InterfacePreferences record;
        c.change(record);
        EXPECT_EQ(record.isValid(), c.valid);
    }
}

TEST(InterfacePreferencesTest, MigrationAddsUnseenTilesOnceToPanelAndOwnHomeBoard) {
    InterfacePreferences old;
    old.seenTiles = std::nullopt;
    old.panelTiles = {T::keepAwake, T::windows, T::timer};
    old.homeTiles = QList<T>{T::battery};

    const InterfacePreferences migrated = old.migratingTiles();
    // Windows and displays are the tiles that a record without a seen list gains. Windows is
    // already in the panel and is not doubled; battery is missing too but stays missing, because
    // it does not count as new.
    EXPECT_EQ(migrated.panelTiles, (QList<T>{T::keepAwake, T::windows, T::timer, T::displays}));
    // The board is filled independently of the panel: it gets both windows and displays, though
    // the panel already had windows.
    EXPECT_EQ(migrated.homeTiles, (QList<T>{T::battery, T::windows, T::displays}));
    EXPECT_EQ(migrated.seenTiles, QList<T>(allControlTiles().begin(), allControlTiles().end()));
    // With the full catalogue now recorded as seen, a second run finds nothing new and changes
    // nothing.
    EXPECT_EQ(migrated.migratingTiles(), migrated);

    old.homeTiles = std::nullopt;
    // Without a board of its own there is nothing to fill, and migration must not create one,
    // which would detach the board from the panel.
    EXPECT_EQ(old.migratingTiles().homeTiles, std::nullopt);
    const InterfacePreferences fresh;
    EXPECT_EQ(fresh.migratingTiles(), fresh);
}

TEST(InterfacePreferencesTest, MenuBarLookFallsBackToTheKindsStandardLook) {
    InterfacePreferences record;
    EXPECT_EQ(record.menuBarLook(MenuBarValueKind::timer).style, MenuBarLook::Style::value);
    EXPECT_TRUE(record.menuBarLook(MenuBarValueKind::timer).onlyWhenActive);
    MenuBarLook graph;
    graph.style = MenuBarLook::Style::graph;
    record.menuBarLooks = QMap<MenuBarValueKind, MenuBarLook>{{MenuBarValueKind::cpu, graph}};
    EXPECT_EQ(record.menuBarLook(MenuBarValueKind::cpu), graph);
    EXPECT_EQ(record.menuBarLook(MenuBarValueKind::battery),
              MenuBarLook::standard(MenuBarValueKind::battery));
    EXPECT_EQ(MenuBarLook::standard(MenuBarValueKind::battery).style, MenuBarLook::Style::icon);
}

} // namespace
} // namespace talvorn
