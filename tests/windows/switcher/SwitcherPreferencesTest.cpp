/*
 * Fixes the rules of the switcher's stored preferences without a controller or a window system.
 * The tests cover three things: how a record is decoded from JSON and written back, which
 * shortcuts and identifier lists make it valid, and which windows get a preview and in what order.
 * Decoding and validity are separate steps, with fromJson() refusing missing or mistyped keys and
 * isValid() judging the values. Small helpers build records that are acceptable by default, so
 * that a case can spoil one thing at a time.
 */
#include "TALVORN/windows/switcher/SwitcherPreferences.h"
#include "TALVORN/windows/switcher/SwitcherWindowCommand.h"

#include "tests/support/TestSupport.h"

#include <QJsonDocument>

namespace talvorn {
namespace {

// Malformed text yields an empty object rather than an error, so a typing slip in a literal would
// look like a record with its keys missing.
QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The default label satisfies the label rule, so only cases about labels need to pass one.
KeyboardShortcut shortcut(quint32 keyCode, quint64 modifiers, const QString& label = QStringLiteral("K")) {
    return KeyboardShortcut{keyCode, label, ShortcutModifiers(modifiers)};
}

// Each window gets a random id, so windows have to be compared by the id of the very object built
// here. The number is 100 plus the position, which means position 0 still has a window number and
// can be previewed.
SwitcherWindow window(int position, const QString& bundle = QStringLiteral("org.example.App")) {
    SwitcherWindow w;
    w.id = QUuid::createUuid();
    w.bundleID = bundle;
    w.windowID = quint32(100 + position);
    w.stackingOrder = position;
    return w;
}

TEST(SwitcherPreferencesTest, DefaultsAreOptionTabWithEverythingIncluded) {
    const SwitcherPreferences preferences;
    ASSERT_TRUE(preferences.shortcut);
    EXPECT_EQ(preferences.shortcut->keyCode, 48u);
    EXPECT_EQ(preferences.shortcut->keyLabel, QStringLiteral("⇥"));
    EXPECT_EQ(preferences.shortcut->modifiers.rawValue, quint64(ShortcutModifiers::option));
    EXPECT_TRUE(preferences.includeMinimized && preferences.includeHidden && preferences.showsPreviews);
    EXPECT_TRUE(preferences.isValid());
    // With nothing customised, options() hands back the defaults, so callers need not ask whether
    // an advanced record exists.
    EXPECT_EQ(preferences.options(), SwitcherOptions{});
}

TEST(SwitcherPreferencesTest, DecodingTreatsOptionalKeysAsAbsentAndRequiredKeysAsRequired) {
    // A missing shortcut stays missing after decoding. It does not fall back to the Option-Tab
    // default of a newly made record, so "no shortcut" can be stored.
    const auto withoutShortcut = SwitcherPreferences::fromJson(
        parse(R"({"includeMinimized":false,"includeHidden":true,"showsPreviews":true,"excludedBundleIDs":["a"]})"));
    ASSERT_OK(withoutShortcut);
    EXPECT_FALSE(withoutShortcut->shortcut);
    EXPECT_FALSE(withoutShortcut->includeMinimized);
    EXPECT_FALSE(withoutShortcut->advanced);
    EXPECT_EQ(withoutShortcut->excludedBundleIDs, QSet<QString>{QStringLiteral("a")});

    // The first record lacks includeHidden and the second holds it as text. Neither is replaced by
    // a default; the whole record is refused.
    EXPECT_FALSE(SwitcherPreferences::fromJson(
        parse(R"({"includeMinimized":true,"showsPreviews":true,"excludedBundleIDs":[]})")));
    EXPECT_FALSE(SwitcherPreferences::fromJson(parse(
        R"({"includeMinimized":true,"includeHidden":"yes","showsPreviews":true,"excludedBundleIDs":[]})")));
    // A broken nested options record fails the whole record.
    EXPECT_FALSE(SwitcherPreferences::fromJson(parse(
        R"({"includeMinimized":true,"includeHidden":true,"showsPreviews":true,"excludedBundleIDs":[],)"
        R"("advanced":{"appScope":"all"}})")));
}

TEST(SwitcherPreferencesTest, RoundTripsThroughJson) {
    SwitcherPreferences preferences;
    preferences.shortcut = shortcut(50, ShortcutModifiers::command | ShortcutModifiers::control);
    preferences.excludedBundleIDs = {QStringLiteral("org.gnome.Nautilus"), QStringLiteral("firefox")};
    preferences.previewExcludedBundleIDs = QSet<QString>{QStringLiteral("org.keepassxc.KeePassXC")};
    SwitcherOptions options;
    options.order = SwitcherOrder::alphabetical;
    options.confirmation = SwitcherConfirmation::explicit_;
    options.includeDialogs = false;
    options.currentAppShortcut = shortcut(50, ShortcutModifiers::option);
    preferences.advanced = options;

    // Goes through the encoded bytes rather than a JSON object in memory, so the writer and the
    // reader are tested as a pair.
    const auto decoded = SwitcherPreferences::fromJson(QJsonDocument::fromJson(preferences.encoded()).object());
    ASSERT_OK(decoded);
    EXPECT_EQ(*decoded, preferences);
    // The enumerator carries an underscore because explicit is a C++ keyword. The stored text must
    // not carry it.
    EXPECT_EQ(preferences.advanced->toJson().value(QStringLiteral("confirmation")).toString(),
              QStringLiteral("explicit"));
}

TEST(SwitcherPreferencesTest, OptionsDecodeWithoutTheCurrentAppShortcutButNotWithoutOrder) {
    // Holds every key except currentAppShortcut, the one that may be left out.
    const char* full = R"({"order":"stacking","appScope":"other","screenScope":"pointer","presentation":"list",)"
                       R"("confirmation":"release","oneWindowPerApplication":true,"minimizedAtEnd":false,)"
                       R"("onScreenOnly":false,"includeFullScreen":true,"includeDialogs":true})";
    const auto options = SwitcherOptions::fromJson(parse(full));
    ASSERT_OK(options);
    EXPECT_EQ(options->order, SwitcherOrder::stacking);
    EXPECT_EQ(options->presentation, SwitcherPresentation::list);
    EXPECT_FALSE(options->currentAppShortcut);

    QJsonObject withoutOrder = parse(full);
    withoutOrder.remove(QStringLiteral("order"));
    EXPECT_FALSE(SwitcherOptions::fromJson(withoutOrder));
    // Starts again from the full record, so the unknown word is its only flaw. An unknown choice
    // fails the decoding instead of falling back to a default.
    QJsonObject unknownChoice = parse(full);
    unknownChoice.insert(QStringLiteral("screenScope"), QStringLiteral("mouse"));
    EXPECT_FALSE(SwitcherOptions::fromJson(unknownChoice));
}

TEST(SwitcherPreferencesTest, ShortcutRuleTable) {
    struct Case {
        KeyboardShortcut shortcut;
        bool valid;
    };
    // Shift is refused even beside Option, and a shortcut needs some other modifier. Key codes
    // stop at 127, and 53, 36 and 76 are refused although they lie below that. Labels must have 1
    // to 32 characters: 32 pass, 33 and the empty one fail.
    const QList<Case> cases{
        {shortcut(48, ShortcutModifiers::shift | ShortcutModifiers::option), false},
        {shortcut(48, ShortcutModifiers::shift), false},
        {shortcut(48, 0), false},
        {shortcut(48, ShortcutModifiers::command | ShortcutModifiers::option | ShortcutModifiers::control), true},
        {shortcut(128, ShortcutModifiers::option), false},
        {shortcut(127, ShortcutModifiers::option), true},
        {shortcut(53, ShortcutModifiers::control), false},
        {shortcut(36, ShortcutModifiers::command), false},
        {shortcut(76, ShortcutModifiers::option), false},
        {shortcut(48, ShortcutModifiers::option, QString(33, QLatin1Char('x'))), false},
        {shortcut(48, ShortcutModifiers::option, QString(32, QLatin1Char('x'))), true},
        {shortcut(48, ShortcutModifiers::option, QString()), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SwitcherPreferences::obeysShortcutRule(c.shortcut), c.valid) << c.shortcut.displayText().toStdString();
        // Everything else in the record is at its default and valid, so the shortcut alone decides
        // the result.
        SwitcherPreferences primary;
        primary.shortcut = c.shortcut;
        EXPECT_EQ(primary.isValid(), c.valid);
        // The main shortcut stays at key 48 with Option here. The valid row with the 32-character
        // label uses the same key and modifier, so isValid() does not refuse a record because both
        // shortcuts share their keys.
        SwitcherPreferences secondary;
        SwitcherOptions options;
        options.currentAppShortcut = c.shortcut;
        secondary.advanced = options;
        EXPECT_EQ(secondary.isValid(), c.valid);
    }
}

TEST(SwitcherPreferencesTest, IdentifierListsAreBounded) {
    // Pads the number on the left to the wanted length: 7 at length 8 becomes aaaaaaa7. The digits
    // keep the entries distinct, so the set really holds count of them.
    const auto listOf = [](int count, int length) {
        QSet<QString> set;
        for (int i = 0; i < count; ++i)
            set.insert(QString::number(i).rightJustified(length, QLatin1Char('a')));
        return set;
    };
    // The excluded list and the preview list obey the same bounds, so both run through the same
    // cases.
    for (const bool previews : {false, true}) {
        const auto valid = [previews](const QSet<QString>& ids) {
            SwitcherPreferences preferences;
            if (previews)
                preferences.previewExcludedBundleIDs = ids;
            else
                preferences.excludedBundleIDs = ids;
            return preferences.isValid();
        };
        EXPECT_TRUE(valid(listOf(256, 8)));
        EXPECT_FALSE(valid(listOf(257, 8)));
        // The length limit is tested with a single entry, well below the limit on the count: 255
        // characters pass and 256 fail. An empty identifier makes the list invalid too.
        EXPECT_TRUE(valid(listOf(1, 255)));
        EXPECT_FALSE(valid(listOf(1, 256)));
        EXPECT_FALSE(valid(QSet<QString>{QString()}));
    }
}

TEST(SwitcherPreferencesTest, PreviewsAreRefusedForOtherPresentationsMinimisedAndUnnumberedWindows) {
    SwitcherPreferences preferences;
    SwitcherWindow plain = window(0);
    // Establishes that the plain window is allowed. Each copy below changes one field, so a
    // refusal can only come from that field.
    EXPECT_TRUE(preferences.allowsPreview(plain));
    SwitcherWindow minimized = plain;
    minimized.isMinimized = true;
    EXPECT_FALSE(preferences.allowsPreview(minimized));
    SwitcherWindow unnumbered = plain;
    unnumbered.windowID.reset();
    EXPECT_FALSE(preferences.allowsPreview(unnumbered));
    // The same window that was allowed above is refused here because of the presentation alone.
    for (const SwitcherPresentation presentation : {SwitcherPresentation::icons, SwitcherPresentation::list}) {
        SwitcherOptions options;
        options.presentation = presentation;
        preferences.advanced = options;
        EXPECT_FALSE(preferences.allowsPreview(plain));
    }
}

TEST(SwitcherPreferencesTest, PreviewTargetsRadiateFromTheSelectionAndStopAt24) {
    SwitcherPreferences preferences;
    QList<SwitcherWindow> windows;
    for (int i = 0; i < 40; ++i)
        windows.append(window(i));
    // Starts with the selection and then alternates outwards, the earlier neighbour before the
    // later one: 10, then 9 and 11, then 8 and 12.
    const QList<SwitcherWindow> targets = preferences.previewTargets(windows, windows[10].id);
    ASSERT_EQ(targets.size(), 24);
    const QList<int> expectedStart{10, 9, 11, 8, 12, 7, 13};
    for (int i = 0; i < expectedStart.size(); ++i)
        EXPECT_EQ(targets[i].id, windows[expectedStart[i]].id) << i;
    // Past the top of the list only the windows below keep coming.
    EXPECT_EQ(targets[21].id, windows[21].id);
    // Selection 10 plus ten pairs, the last being 0 and 20, fill the first 21 places. From there
    // places 21, 22 and 23 hold the windows of the same index, and the limit of 24 ends the list.
    EXPECT_EQ(targets[23].id, windows[23].id);

    // Without a selection the count starts at the first window, so the targets are simply the
    // first 24 in order.
    const QList<SwitcherWindow> fromTop = preferences.previewTargets(windows, std::nullopt);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(fromTop[i].id, windows[i].id);
    EXPECT_TRUE(preferences.previewTargets({}, std::nullopt).isEmpty());
}

TEST(SwitcherPreferencesTest, PreviewTargetsSkipExcludedHiddenPreviewsAndAMinimisedSelection) {
    SwitcherPreferences preferences;
    preferences.excludedBundleIDs = {QStringLiteral("excluded")};
    preferences.previewExcludedBundleIDs = QSet<QString>{QStringLiteral("private")};
    // Window 1 is on the preview list, window 2 is minimised and window 3 is excluded altogether.
    // That leaves 0 and 4, and 4 is hidden, which is allowed as long as includeHidden keeps its
    // default of true.
    QList<SwitcherWindow> windows{window(0), window(1, QStringLiteral("private")), window(2),
                                  window(3, QStringLiteral("excluded")), window(4)};
    windows[2].isMinimized = true;
    windows[4].isHidden = true;
    // The minimised selection gets no preview itself but still serves as the centre from which
    // distance is measured.
    const QList<SwitcherWindow> targets = preferences.previewTargets(windows, windows[2].id);
    ASSERT_EQ(targets.size(), 2);
    // Both lie two places from the selection: the earlier comes first.
    EXPECT_EQ(targets[0].id, windows[0].id);
    EXPECT_EQ(targets[1].id, windows[4].id);
    // Window 4 drops out now, which leaves only window 0.
    preferences.includeHidden = false;
    EXPECT_EQ(preferences.previewTargets(windows, windows[2].id).size(), 1);
}

TEST(SwitcherPreferencesTest, WindowCommandsAreMadeFromTheirExactNames) {
    // The names are case-sensitive, so a different capital letter gives no command instead of a
    // near match.
    EXPECT_EQ(switcherWindowCommandFromString(QStringLiteral("fullScreen")), SwitcherWindowCommand::fullScreen);
    EXPECT_FALSE(switcherWindowCommandFromString(QStringLiteral("fullscreen")));
    EXPECT_EQ(allSwitcherWindowCommands().size(), 5u);
    EXPECT_EQ(toString(SwitcherWindowCommand::quitApp), QStringLiteral("quitApp"));
}

} // namespace
} // namespace talvorn
