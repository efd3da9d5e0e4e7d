/*
 * Follows the interface settings from load to store against a FakeDefaults that counts writes.
 * Loading decodes the record under one key, falls back to a new record with a message when that
 * fails, and migrates an old record with a single write. A change is validated, encoded and stored
 * before the new record is announced, so the record in memory and the stored one stay equal; a
 * refused or unchanged edit leaves both alone. Building a second InterfaceSettings over the same
 * defaults stands for the next launch.
 */
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"

#include "platform/testing/FakeDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using T = ControlTile;
using D = TalvornDestination;
using platform::FakeDefaults;

const QString key = QString(InterfaceSettings::storageKey);

std::shared_ptr<FakeDefaults> storing(const QVariant& value) {
    return std::make_shared<FakeDefaults>(QVariantMap{{key, value}});
}

// Leading spaces are JSON whitespace, so the size grows while the content stays the same. The size
// must be at least that of the JSON.
QByteArray padded(const QByteArray& json, qsizetype size) {
    return QByteArray(size - json.size(), ' ') + json;
}

// Starts from a valid record, so the given field is the one reason for a refusal.
QByteArray withField(const char* name, const QJsonValue& value) {
    QJsonObject object = QJsonDocument::fromJson(InterfacePreferences().toJson()).object();
    object.insert(QLatin1StringView(name), value);
    return QJsonDocument(object).toJson();
}

// Both dereferences assume success: call this only once a readable record is stored.
InterfacePreferences decodedStore(const FakeDefaults& defaults) {
    return *InterfacePreferences::fromJson(*defaults.data(key));
}

TEST(InterfaceSettingsTest, NothingStoredGivesANewRecordAndWritesNothing) {
    auto defaults = std::make_shared<FakeDefaults>();
    InterfaceSettings settings(defaults);
    EXPECT_EQ(settings.preferences(), InterfacePreferences());
    EXPECT_EQ(settings.issue(), std::nullopt);
    EXPECT_EQ(defaults->writeCount(), 0);
}

TEST(InterfaceSettingsTest, UnreadableStoredDataGivesDefaultsAndAMessageAndStaysUntouched) {
    // Differs from a new record, so data accepted by mistake would show up against the defaults.
    InterfacePreferences favorite;
    favorite.favoriteDestinations = QList<D>{D::clipboard};
    const QByteArray readable = favorite.toJson();
    // The padded record is one byte over the limit of 16,384. The text case holds the same JSON
    // that is accepted as bytes, so it shows that the stored type counts too.
    const struct {
        const char* name;
        QVariant stored;
    } cases[] = {
        {"16,385 bytes", padded(readable, 16'385)},
        {"version 2", withField("version", 2)},
        {"unknown tile", withField("panelTiles", QJsonArray{QStringLiteral("teleporter")})},
        {"no hidden pages",
         [] {
             QJsonObject o = QJsonDocument::fromJson(InterfacePreferences().toJson()).object();
             o.remove(QStringLiteral("hiddenDestinations"));
             return QJsonDocument(o).toJson();
         }()},
        {"a text instead of data", QString::fromUtf8(readable)},
        {"invalid bounds", withField("notchHoverDelay", 2.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto defaults = storing(c.stored);
        InterfaceSettings settings(defaults);
        EXPECT_EQ(settings.preferences(), InterfacePreferences());
        EXPECT_EQ(settings.issue(), InterfaceSettings::unreadableMessage());
        EXPECT_EQ(defaults->writeCount(), 0);
        // A failed load must not overwrite what it could not read, since the data would then be
        // lost.
        EXPECT_EQ(defaults->value(key), c.stored);

        // The first accepted change stores a whole new record over it and clears the message.
        EXPECT_EQ(settings.setHapticFeedback(true), true);
        EXPECT_EQ(settings.issue(), std::nullopt);
        EXPECT_EQ(decodedStore(*defaults).hapticFeedback, true);
    }

    // The same padding at exactly the limit is read in full, with the favourite intact.
    auto exact = storing(padded(readable, 16'384));
    InterfaceSettings settings(exact);
    EXPECT_EQ(settings.preferences(), favorite);
    EXPECT_EQ(settings.issue(), std::nullopt);
}

TEST(InterfaceSettingsTest, AnOldRecordGainsTheNewTilesAndIsStoredOnce) {
    InterfacePreferences old;
    old.seenTiles = std::nullopt;
    old.panelTiles = {T::keepAwake, T::battery};
    auto defaults = storing(old.toJson());

    InterfaceSettings settings(defaults);
    // New tiles join at the end, after the order already stored.
    EXPECT_EQ(settings.preferences().panelTiles,
              (QList<T>{T::keepAwake, T::battery, T::windows, T::displays}));
    EXPECT_EQ(settings.preferences().seenTiles->size(), 17);
    // The migrated record is written during construction. The second launch then finds the full
    // seen list and writes nothing, so the count stays at 1.
    EXPECT_EQ(defaults->writeCount(), 1);
    EXPECT_EQ(decodedStore(*defaults), settings.preferences());

    InterfaceSettings relaunched(defaults);
    EXPECT_EQ(relaunched.preferences(), settings.preferences());
    EXPECT_EQ(defaults->writeCount(), 1);
}

TEST(InterfaceSettingsTest, UpdateStoresBeforePublishingAndSkipsInvalidOrUnchangedRecords) {
    auto defaults = std::make_shared<FakeDefaults>();
    InterfaceSettings settings(defaults);
    QStringList events;
    QObject::connect(&settings, &InterfaceSettings::preferencesChanged, [&] {
        // Observers of the record can already read its stored form.
        EXPECT_EQ(decodedStore(*defaults), settings.preferences());
        events << "preferences";
    });
    QObject::connect(&settings, &InterfaceSettings::issueChanged, [&] { events << "issue"; });

    // With 17 tiles in the catalogue, an eighteenth entry is bound to be a repeat.
    QList<T> eighteen(allControlTiles().begin(), allControlTiles().end());
    eighteen.append(T::keepAwake);
    EXPECT_EQ(settings.setPanelTiles(eighteen), false);
    EXPECT_EQ(settings.setPanelTiles({T::todo, T::todo}), false);
    EXPECT_EQ(settings.setNotchHoverDelay(1.6), false);
    // False covers invalid edits and, as here, an edit that changes nothing; neither writes nor
    // signals.
    EXPECT_EQ(settings.update([](InterfacePreferences& p) { p.panelTiles = defaultPanelTiles(); }), false);
    EXPECT_EQ(defaults->writeCount(), 0);
    EXPECT_TRUE(events.isEmpty());

    EXPECT_EQ(settings.setNotchHoverDelay(0.33), true);
    // The setter rounds before storing, so 0.33 becomes 0.35 both in the record and in the JSON.
    EXPECT_EQ(settings.preferences().notchHoverDelay, 0.35);
    EXPECT_TRUE(defaults->data(key)->contains("\"notchHoverDelay\":0.35"));
    EXPECT_EQ(events, (QStringList{"preferences", "issue"}));
}

TEST(InterfaceSettingsTest, FixedChangesEditTheirFields) {
    auto defaults = std::make_shared<FakeDefaults>();
    InterfaceSettings settings(defaults);
    // A reference, not a copy, so each check below sees the record as the last change left it.
    const InterfacePreferences& p = settings.preferences();

    // Changing the panel while the board follows it freezes the board on the previous panel.
    ASSERT_TRUE(settings.setPanelTiles({T::timer}).value());
    EXPECT_EQ(p.panelTiles, QList<T>{T::timer});
    EXPECT_EQ(p.homeTiles, defaultPanelTiles());
    ASSERT_TRUE(settings.setPanelOption(InterfaceSettings::PanelOption::now, false).value());
    EXPECT_EQ(p.panelNow, false);
    ASSERT_TRUE(settings.resetPanel().value());
    EXPECT_EQ(p.panelTiles, defaultPanelTiles());
    EXPECT_EQ(p.panelNow, std::nullopt);

    // Home is refused as a favourite, and the refusal does not leave an empty list behind.
    EXPECT_EQ(settings.toggleFavorite(D::home), false);
    EXPECT_EQ(p.favoriteDestinations, std::nullopt);
    ASSERT_TRUE(settings.toggleFavorite(D::notes).value());
    EXPECT_EQ(p.favoriteDestinations, QList<D>{D::notes});
    ASSERT_TRUE(settings.toggleFavorite(D::notes).value());
    // Removing the last entry returns the field to nullopt, so it vanishes from the JSON instead
    // of staying as an empty array.
    EXPECT_EQ(p.favoriteDestinations, std::nullopt);
    EXPECT_FALSE(defaults->data(key)->contains("favoriteDestinations"));

    ASSERT_TRUE(settings.setMenuBarExtraShown(MenuBarValueKind::cpu, true).value());
    ASSERT_TRUE(settings.setMenuBarExtraShown(MenuBarValueKind::gpu, true).value());
    // Showing an extra that is already shown moves it to the end: cpu, gpu becomes gpu, cpu.
    ASSERT_TRUE(settings.setMenuBarExtraShown(MenuBarValueKind::cpu, true).value());
    EXPECT_EQ(p.menuBarExtras, (QList<MenuBarValueKind>{MenuBarValueKind::gpu, MenuBarValueKind::cpu}));
    settings.setMenuBarExtraShown(MenuBarValueKind::gpu, false);
    settings.setMenuBarExtraShown(MenuBarValueKind::cpu, false);
    EXPECT_EQ(p.menuBarExtras, std::nullopt);

    // The fifth toggle finds four names, the most a valid record holds, so e is dropped and the
    // first four stay.
    for (const char* name : {"a", "b", "c", "d", "e"})
        settings.toggleNotchShortcut(QString::fromLatin1(name));
    EXPECT_EQ(p.notchShortcuts, (QStringList{"a", "b", "c", "d"}));
    settings.toggleNotchShortcut(QStringLiteral("b"));
    EXPECT_EQ(p.notchShortcuts, (QStringList{"a", "c", "d"}));
    ASSERT_TRUE(settings.resetNotchShortcuts().value());
    EXPECT_EQ(p.notchShortcuts, std::nullopt);

    ASSERT_TRUE(settings.turnOnNotch(false).value());
    EXPECT_TRUE(p.notchEnabled);
    EXPECT_TRUE(p.notchOnDisplaysWithoutNotch);
    ASSERT_TRUE(settings.setNotchFocus(false).value());
    EXPECT_EQ(p.notchFocus, false) << "written as off, never absent";
    ASSERT_TRUE(settings.setNotchOption(&InterfacePreferences::notchGlass, true).value());
    EXPECT_EQ(p.notchGlass, true);
    ASSERT_TRUE(settings.setNotchScreen(NotchScreen::menuBar).value());
    ASSERT_TRUE(settings.setNotchScreen(std::nullopt).value());
    EXPECT_EQ(p.notchScreen, std::nullopt);

    ASSERT_TRUE(settings.setActivityShown(QStringLiteral("timer"), false).value());
    ASSERT_TRUE(settings.setActivityShown(QStringLiteral("call"), false).value());
    // The call activity is kept in two fields, the hidden list and notchCalls, which have to move
    // together.
    EXPECT_EQ(p.notchHiddenActivities, (QStringList{"timer", "call"}));
    EXPECT_EQ(p.notchCalls, false);
    ASSERT_TRUE(settings.setActivityShown(QStringLiteral("call"), true).value());
    EXPECT_EQ(p.notchCalls, true);
    ASSERT_TRUE(settings.setActivityShown(QStringLiteral("timer"), true).value());
    // The list is empty again because showing the call activity took its name out as well.
    EXPECT_EQ(p.notchHiddenActivities, std::nullopt);

    InterfaceSettings relaunched(defaults);
    EXPECT_EQ(relaunched.preferences(), p);
}

TEST(InterfaceSettingsTest, HidingAPageTwiceStoresItOnceAndUnhidingRemovesIt) {
    InterfacePreferences twice;
    twice.hiddenDestinations = {D::mouse, D::timer, D::mouse}; // as an earlier build could store it
    auto defaults = storing(twice.toJson());
    InterfaceSettings settings(defaults);

    // Already hidden, so nothing is stored, not even a tidier list: the doubled mouse entry stays
    // until mouse itself is unhidden, which removes both.
    EXPECT_EQ(settings.hideDestination(D::timer), false);
    EXPECT_EQ(settings.hideDestination(D::notes), true);
    EXPECT_EQ(settings.hideDestination(D::notes), false);
    EXPECT_EQ(settings.preferences().hiddenDestinations, (QList<D>{D::mouse, D::timer, D::mouse, D::notes}));
    EXPECT_EQ(settings.unhideDestination(D::mouse), true);
    EXPECT_EQ(decodedStore(*defaults).hiddenDestinations, (QList<D>{D::timer, D::notes}));
}

TEST(InterfaceSettingsTest, AChangeTheReaderCouldNotReadBackIsRefusedWithAMessage) {
    auto defaults = std::make_shared<FakeDefaults>();
    InterfaceSettings settings(defaults);
    // Tab names are not bounded one by one, so only the encoded size can stop the record growing.
    QStringList tabs;
    // The name is added to tabs even when the record is then refused, which is why the count
    // checked below is one fewer.
    const auto grow = [&](const QString& tab) {
        return settings.update([&](InterfacePreferences& p) {
            tabs.append(tab);
            p.notchTabOrder = tabs;
        });
    };
    const QString tab(100, 'x');
    std::expected<bool, QString> outcome = true;
    // Each name takes about 103 bytes with its quotes and comma, so some 150 of them reach 16,384
    // bytes; the 400 attempts merely keep the loop from running forever.
    for (int attempt = 0; attempt < 400 && outcome.has_value(); ++attempt)
        outcome = grow(tab);

    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), InterfaceSettings::tooLargeMessage());
    EXPECT_EQ(settings.issue(), InterfaceSettings::tooLargeMessage());
    const QByteArray stored = *defaults->data(key);
    EXPECT_LE(stored.size(), InterfaceSettings::storedByteLimit);
    // The refused edit changed neither the store nor the memory: both hold the record from the
    // attempt before.
    EXPECT_EQ(settings.preferences().notchTabOrder->size(), tabs.size() - 1);

    // The next launch reads the last record that was stored, not the defaults.
    InterfaceSettings relaunched(defaults);
    EXPECT_EQ(relaunched.preferences(), settings.preferences());
    EXPECT_EQ(relaunched.issue(), std::nullopt);

    // A later change that fits is stored and clears the message.
    EXPECT_EQ(settings.setHapticFeedback(true), true);
    EXPECT_EQ(settings.issue(), std::nullopt);
}

TEST(InterfaceSettingsTest, APageCanDismissTheLoadMessage) {
    InterfaceSettings settings(storing(QByteArray("not json")));
    ASSERT_TRUE(settings.issue().has_value());
    int announced = 0;
    QObject::connect(&settings, &InterfaceSettings::issueChanged, [&] { ++announced; });
    // Dismissing is announced just as setting is, so a page that shows the message hears of it.
    settings.setIssue(std::nullopt);
    EXPECT_EQ(settings.issue(), std::nullopt);
    EXPECT_EQ(announced, 1);
}

TEST(InterfaceSettingsTest, TheCatalogueHasSeventeenTilesAndTenJoinExistingLayouts) {
    ASSERT_EQ(allControlTiles().size(), 17u);
    int joining = 0;
    for (T tile : allControlTiles()) {
        // Going from tile to name and back also proves the names distinct, since two tiles sharing
        // one name could not both come back.
        EXPECT_EQ(controlTileFromName(controlTileName(tile)), tile);
        EXPECT_FALSE(controlTileTitle(tile).isEmpty());
        EXPECT_TRUE(controlTileSubtitle(tile).endsWith('.'));
        joining += controlTileJoinsExistingLayouts(tile) ? 1 : 0;
    }
    EXPECT_EQ(joining, 10);
    EXPECT_EQ(controlTileTitle(T::todo), QStringLiteral("To-Do"));
    EXPECT_EQ(controlTileSymbol(T::quickToggles), QStringLiteral("switch.2"));
}

} // namespace
} // namespace talvorn
