/*
 * Tests how a Rectangle export is turned into a change of the window shortcuts. parse() and load()
 * accept or refuse a file as a whole, makeRow() gives each named action a shortcut or a reason why
 * it has none, and RectangleMigrationPlan compares the chosen rows with the saved settings to
 * report conflicts or build the mutations. The helpers build exports in memory, so a case states
 * just what sets it apart from a good file; load() is tested with real files, links and pipes.
 */
#include "TALVORN/maintenance/importers/RectangleMigration.h"

#include "TALVORN/vocabulary/WindowManagementPreferences.h"
#include "TALVORN/vocabulary/DefaultWindowShortcuts.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <sys/stat.h>

namespace talvorn {
namespace {

using Kind = RectangleMigrationError::Kind;
using testing::temporaryFolder;

// The modifier bits as an export stores them. They are combined by or: command with option is
// 0x180000 and all four are 0x1E0000, the two sums written out in the row cases.
constexpr qint64 shift = 0x20000;
constexpr qint64 control = 0x40000;
constexpr qint64 option = 0x80000;
constexpr qint64 command = 0x100000;

// The numbers go in as doubles, as JSON has no separate integer type; values of this size are held
// exactly.
QJsonObject shortcut(qint64 keyCode, qint64 flags) {
    return QJsonObject{{QStringLiteral("keyCode"), double(keyCode)},
                       {QStringLiteral("modifierFlags"), double(flags)}};
}

// Fills in bundleId, version and defaults only where top lacks them, so a case can replace one
// with a bad value and keep the others good. A key can't be left out this way: it would be filled
// in again.
QByteArray exportOf(const QJsonObject& shortcuts, QJsonObject top = {}) {
    if (!top.contains(QStringLiteral("bundleId")))
        top.insert(QStringLiteral("bundleId"), RectangleMigration::bundleIdentifier);
    if (!top.contains(QStringLiteral("version")))
        top.insert(QStringLiteral("version"), QStringLiteral("0.77"));
    if (!top.contains(QStringLiteral("defaults")))
        top.insert(QStringLiteral("defaults"), QJsonObject{});
    // Inserted without a check, so shortcuts in top would be overwritten by the first argument.
    top.insert(QStringLiteral("shortcuts"), shortcuts);
    return QJsonDocument(top).toJson();
}

// Gives nothing for an accepted file, but also for an error without a kind, which is what text the
// JSON reader rejects leads to. Such input is therefore checked on parse() directly.
std::optional<Kind> kindOf(const QByteArray& bytes) {
    const auto parsed = RectangleMigration::parse(bytes);
    return parsed ? std::nullopt : parsed.error().kind;
}

// 83 names lead to 78 arrangements, so some arrangements have more than one name: leftSide and
// leftHalf both mean the left half. A new name changes the first count, and the second only if its
// arrangement is new.
TEST(RectangleMigrationTest, TheActionTableHoldsEveryNameForItsArrangement) {
    const auto& table = RectangleMigration::actionTable();
    EXPECT_EQ(table.size(), 83);
    EXPECT_EQ(QSet<WindowArrangement>(table.cbegin(), table.cend()).size(), 78);
    // The two digits are row and column, counted from one: bottom centre right is row 2, column 3,
    // and upper middle left among the sixteenths is row 2, column 1.
    EXPECT_EQ(table.value(QStringLiteral("bottomCenterRightEighth")),
              *windowArrangementFromRaw(QStringLiteral("gridEighth23")));
    EXPECT_EQ(table.value(QStringLiteral("upperMiddleLeftSixteenth")),
              *windowArrangementFromRaw(QStringLiteral("gridSixteenth21")));
    EXPECT_EQ(table.value(QStringLiteral("leftSide")), WindowArrangement::leftHalf);
    // An action without a counterpart is left out of the table, which makes its row unsupported
    // and doesn't refuse the file.
    EXPECT_FALSE(table.contains(QStringLiteral("maximizeWidth")));
}

TEST(RectangleMigrationTest, AFileIsRefusedByItsRulesAsAWhole) {
    const QJsonObject one{{QStringLiteral("leftHalf"), shortcut(123, command | option)}};
    // An empty kind means that the file must be accepted.
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<Kind> kind;
    };
    // a0 to a256 make 257 actions, one over the limit; taking a0 out again leaves the 256 that are
    // allowed. The names are unknown and the shortcuts unassigned, and neither makes the file as a
    // whole invalid.
    QJsonObject many;
    for (int i = 0; i < 257; ++i)
        many.insert(QStringLiteral("a%1").arg(i), shortcut(-1, 0));
    QJsonObject enough = many;
    enough.remove(QStringLiteral("a0"));
    // Taken apart again after exportOf(), which would have put the missing key back.
    QJsonObject withoutDefaults = QJsonDocument::fromJson(exportOf(one)).object();
    withoutDefaults.remove(QStringLiteral("defaults"));
    // Limits are tested on both sides: 256 and 257 actions, a version of 64 and of 65 bytes. The
    // oversized file is all blanks and so no JSON either; that it counts as too large shows that
    // size is checked before parsing.
    const Case cases[] = {
        {"a plain export", exportOf(one), std::nullopt},
        {"256 actions", exportOf(enough), std::nullopt},
        {"257 actions", exportOf(many), Kind::tooLarge},
        {"over a mebibyte", QByteArray(RectangleMigration::byteLimit + 1, ' '), Kind::tooLarge},
        {"a top-level list", "[]", Kind::invalid},
        {"another bundle id's case",
         exportOf(one, {{QStringLiteral("bundleId"), QStringLiteral("com.knollsoft.rectangle")}}),
         Kind::invalid},
        {"no defaults", QJsonDocument(withoutDefaults).toJson(), Kind::invalid},
        {"a 64-byte version", exportOf(one, {{QStringLiteral("version"), QString(64, QLatin1Char('9'))}}),
         std::nullopt},
        {"a 65-byte version", exportOf(one, {{QStringLiteral("version"), QString(65, QLatin1Char('9'))}}),
         Kind::invalid},
        {"an empty version", exportOf(one, {{QStringLiteral("version"), QString()}}), Kind::invalid},
        {"a version with a tab", exportOf(one, {{QStringLiteral("version"), QStringLiteral("1\t2")}}),
         Kind::invalid},
        {"a name with a full stop", exportOf({{QStringLiteral("left.Half"), shortcut(1, command)}}),
         Kind::invalid},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(kindOf(test.bytes), test.kind);
    }
    // Ends right after a colon, so the JSON reader fails before any of the import's own rules
    // applies.
    const auto broken = RectangleMigration::parse("{\"bundleId\":");
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error().kind, std::nullopt) << "the JSON reader's own failure is passed on";
    EXPECT_TRUE(broken.error().message.startsWith(QStringLiteral("This Rectangle export is not valid JSON (")))
        << broken.error().message.toStdString();
    EXPECT_TRUE(broken.error().message.contains(QStringLiteral("com.knollsoft.Rectangle"))) << "what was expected";
}

TEST(RectangleMigrationTest, FilesThatAreNoRegularFileAreRefusedWithoutBlocking) {
    const QString root = temporaryFolder();
    const QString valid = root + QStringLiteral("/rectangle.json");
    QFile file(valid);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(exportOf({{QStringLiteral("leftHalf"), shortcut(123, command | option)}}));
    file.close();
    // The file loads under its own name, so the refusal of the link below is due to the link and
    // not to the content.
    EXPECT_TRUE(RectangleMigration::load(valid).has_value());
    const QString link = root + QStringLiteral("/link.json");
    ASSERT_TRUE(QFile::link(valid, link));
    const QString fifo = root + QStringLiteral("/pipe.json");
    // Nothing writes to this pipe, so an ordinary open for reading would wait forever; load() has
    // to find out the type without that.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {link, fifo, root}) {
        SCOPED_TRACE(path.toStdString());
        const auto loaded = RectangleMigration::load(path);
        ASSERT_FALSE(loaded.has_value());
        EXPECT_EQ(loaded.error().kind, Kind::notRegular);
    }
    const QString empty = root + QStringLiteral("/empty.json");
    // The temporary QFile creates an empty file and closes it at the end of the statement.
    QFile(empty).open(QIODevice::WriteOnly);
    // Zero bytes are given the kind invalid, unlike the broken text passed to parse() above, whose
    // error has no kind.
    EXPECT_EQ(RectangleMigration::load(empty).error().kind, Kind::invalid);
    // A file cut off inside a string: its name and what was expected, not the reader's bare words.
    const QString cut = root + QStringLiteral("/cut.json");
    QFile cutFile(cut);
    ASSERT_TRUE(cutFile.open(QIODevice::WriteOnly));
    cutFile.write("{\"bundleId\":\"com.knoll");
    cutFile.close();
    // The text written is 22 characters long, so the reader reports the missing quote at character
    // 23, just past the end. From load() the message names the file, where parse() can only speak
    // of "This Rectangle export".
    EXPECT_EQ(RectangleMigration::load(cut).error().message,
              QStringLiteral("“cut.json” is not valid JSON (unterminated string at character 23). Choose the JSON file "
                             "Rectangle saves with Export, an object naming com.knollsoft.Rectangle with its shortcuts."));

    // Exactly the limit is read; one byte more is refused before reading.
    const QString limit = root + QStringLiteral("/limit.json");
    QFile padded(limit);
    ASSERT_TRUE(padded.open(QIODevice::WriteOnly));
    QByteArray bytes = exportOf({{QStringLiteral("leftHalf"), shortcut(123, command | option)}});
    // Blanks after the closing brace are valid JSON, so the file can be filled up to exactly
    // byteLimit and still be a good export.
    bytes += QByteArray(RectangleMigration::byteLimit - bytes.size(), ' ');
    padded.write(bytes);
    padded.close();
    EXPECT_TRUE(RectangleMigration::load(limit).has_value());
    // Grows the same file by one byte, so size is all that separates it from the one just
    // accepted.
    ASSERT_TRUE(QFile(limit).resize(RectangleMigration::byteLimit + 1));
    EXPECT_EQ(RectangleMigration::load(limit).error().kind, Kind::tooLarge);
}

TEST(RectangleMigrationTest, EachActionBecomesARowWithItsShortcutOrItsReason) {
    // value is put in place of a whole shortcut entry, so a case can also hold something that
    // isn't an object.
    struct Case {
        const char* name;
        QJsonValue value;
        bool supported;
        std::optional<QString> issue;
        quint64 modifiers = 0;
        QString label;
    };
    const QString invalid = QStringLiteral("Invalid key code or modifier flags.");
    const QString unsupported = QStringLiteral("Unsupported key code or modifier flags.");
    const QString needsModifier = QStringLiteral("TALVORN requires Ctrl, Alt or Super.");
    // The reason depends on what fails first. A value of the wrong form or with negative flags is
    // invalid; key code -1 means unassigned whatever its flags; -2, 128 and unknown bits are
    // unsupported, even beside a valid command bit; and a usable key without a modifier, or with
    // shift alone, lacks Ctrl, Alt or Super. Key code 0 is a real key, so it can't stand for
    // "none".
    const Case cases[] = {
        {"a number", QJsonValue(3), false, invalid, 0, QString()},
        {"negative flags", shortcut(1, -1), false, invalid, 0, QString()},
        {"unassigned", shortcut(-1, command), false,
         QStringLiteral("Unassigned in Rectangle; kept unchanged in TALVORN."), 0, QString()},
        {"key code -2", shortcut(-2, command), false, unsupported, 0, QString()},
        {"key code 128", shortcut(128, command), false, unsupported, 0, QString()},
        {"caps lock", shortcut(1, command | 0x10000), false, unsupported, 0, QString()},
        {"an unknown flag", shortcut(1, command | 0x800000), false, unsupported, 0, QString()},
        {"no modifier", shortcut(1, 0), false, needsModifier, 0, QString()},
        {"shift alone", shortcut(1, shift), false, needsModifier, 0, QString()},
        {"option and command", shortcut(123, 0x180000), true, std::nullopt,
         ShortcutModifiers::option | ShortcutModifiers::command, QStringLiteral("←")},
        {"all four", shortcut(0, 0x1E0000), true, std::nullopt,
         ShortcutModifiers::command | ShortcutModifiers::option | ShortcutModifiers::control |
             ShortcutModifiers::shift,
         QStringLiteral("Key 0")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // makeRow() is given the action's name and the whole object, and looks the value up by
        // that name.
        const RectangleMigration::Row row = RectangleMigration::makeRow(
            QStringLiteral("leftHalf"), {{QStringLiteral("leftHalf"), test.value}});
        EXPECT_EQ(row.action, WindowArrangement::leftHalf) << "a known action keeps its arrangement";
        EXPECT_EQ(row.isSupported(), test.supported);
        EXPECT_EQ(row.issue, test.issue);
        if (test.supported) {
            // Stops the test here, since the next lines read the shortcut.
            ASSERT_TRUE(row.shortcut.has_value());
            EXPECT_EQ(row.shortcut->modifiers.rawValue, test.modifiers);
            EXPECT_EQ(row.shortcut->keyLabel, test.label);
        }
    }
    // The shortcut is a good one, so the row's reason comes from the unknown name alone.
    const auto unknown = RectangleMigration::makeRow(QStringLiteral("specified"),
                                                     {{QStringLiteral("specified"), shortcut(1, command)}});
    EXPECT_EQ(unknown.action, std::nullopt);
    EXPECT_EQ(unknown.issue, QStringLiteral("No supported TALVORN equivalent."));

    const auto parsed =
        RectangleMigration::parse(exportOf({{QStringLiteral("leftHalf"), shortcut(1, command)},
                                            {QStringLiteral("bottomHalf"), shortcut(2, command)},
                                            {QStringLiteral("almostMaximize"), shortcut(3, command)},
                                            {QStringLiteral("Zed"), shortcut(4, command)}}));
    ASSERT_TRUE(parsed.has_value());
    QStringList order;
    for (const auto& row : parsed->rows)
        order.append(row.id);
    // Rows are ordered by character code, so the capital Z comes before every small letter. Zed
    // has no arrangement and still gets its row.
    EXPECT_EQ(order, (QStringList{QStringLiteral("Zed"), QStringLiteral("almostMaximize"),
                                  QStringLiteral("bottomHalf"), QStringLiteral("leftHalf")}));
}

// Plans are built from an export in memory and the saved values of two settings, so no settings
// store is needed.
class RectangleMigrationPlanTest : public ::testing::Test {
protected:
    // The same two modifiers that the export writes as command | option, in the application's own
    // terms.
    const quint64 superAlt = ShortcutModifiers::command | ShortcutModifiers::option;

    // Names both settings in every case; one without a value stands for a setting that was never
    // saved. Behaviour comes first and shortcuts second, the order in which mutations() is
    // expected to return them.
    static ConfigurationMutation::List baseline(std::optional<QByteArray> behavior,
                                                std::optional<QByteArray> shortcuts) {
        return {
            ConfigurationMutation{QStringLiteral("talvorn.windowBehavior"),
                                  behavior ? std::optional(ConfigurationValue{*behavior}) : std::nullopt},
            ConfigurationMutation{QStringLiteral("talvorn.windowShortcuts"),
                                  shortcuts ? std::optional(ConfigurationValue{*shortcuts}) : std::nullopt},
        };
    }

    // Returns a value, so it can't use gtest's ASSERT macros, which need a function returning
    // void. Callers must pass shortcuts and settings that parse() and build() accept; refusals are
    // tested without this helper.
    static RectangleMigrationPlan planOf(const QJsonObject& shortcuts,
                                         const ConfigurationMutation::List& values) {
        auto document = RectangleMigration::parse(exportOf(shortcuts));
        EXPECT_TRUE(document.has_value());
        auto plan = RectangleMigrationPlan::build(*document, values);
        EXPECT_TRUE(plan.has_value()) << (plan ? "" : plan.error().message.toStdString());
        return *plan;
    }
};

TEST_F(RectangleMigrationPlanTest, ConflictsAreFoundBothWaysAndAgainstEveryOtherOwner) {
    WindowManagementPreferences behavior;
    SavedWindowRegion region;
    region.id = QUuid::createUuid();
    region.name = QStringLiteral("Reading");
    region.region = NormalizedWindowRegion{0, 0, 0.5, 1};
    // Key 11 with Super and Alt, the very keys that the export below wants for the right half.
    region.shortcut = KeyboardShortcut{11, QStringLiteral("B"), ShortcutModifiers(superAlt)};
    behavior.regions = {region};
    // Each row meets a different owner. leftSide and leftHalf have different keys but the same
    // arrangement, maximize wants keys that the built-in right half holds, rightHalf wants those
    // of the saved region, and topHalf and bottomHalf want key 48, which a shortcut outside window
    // management uses.
    const RectangleMigrationPlan plan =
        planOf({{QStringLiteral("leftSide"), shortcut(1, command | option)},
                {QStringLiteral("leftHalf"), shortcut(2, command | option)},
                {QStringLiteral("maximize"), shortcut(124, command | option | control)},
                {QStringLiteral("rightHalf"), shortcut(11, command | option)},
                {QStringLiteral("topHalf"), shortcut(48, option | shift)},
                {QStringLiteral("bottomHalf"), shortcut(48, option)}},
               baseline(behavior.toJsonData(), std::nullopt));
    EXPECT_EQ(plan.current, defaultWindowShortcuts()) << "nothing saved: the built-in shortcuts stand";

    // conflicts() looks at the selected rows alone, and each of the two is told the name of the
    // other.
    const auto both = plan.conflicts({QStringLiteral("leftSide"), QStringLiteral("leftHalf")}, {});
    EXPECT_EQ(both.value(QStringLiteral("leftSide")), QStringLiteral("Conflicts with leftHalf"));
    EXPECT_EQ(both.value(QStringLiteral("leftHalf")), QStringLiteral("Conflicts with leftSide"));
    // The same selection is refused by mutations(), so a conflict can't reach the settings even if
    // the caller didn't ask for conflicts first.
    EXPECT_EQ(plan.mutations({QStringLiteral("leftSide"), QStringLiteral("leftHalf")}, {}).error().kind,
              Kind::conflicts);

    // Ctrl+Alt+Super+→ is the right half's now: taken unless the right half is replaced too.
    EXPECT_EQ(plan.conflicts({QStringLiteral("maximize")}, {}).value(QStringLiteral("maximize")),
              QStringLiteral("Conflicts with ") + arrangementTitle(WindowArrangement::rightHalf));
    // With rightHalf selected too, its old shortcut is given up and maximize is free to take it.
    // Conflicts are judged by the state after the import, not by the one before.
    EXPECT_TRUE(plan.conflicts({QStringLiteral("maximize"), QStringLiteral("rightHalf")}, {})
                    .value(QStringLiteral("maximize"))
                    .isEmpty());
    EXPECT_EQ(plan.conflicts({QStringLiteral("rightHalf")}, {}).value(QStringLiteral("rightHalf")),
              QStringLiteral("Conflicts with Region: Reading"));

    // Shortcuts of other features are handed in with each call and aren't part of the plan. This
    // one is recorded with option alone, yet it blocks topHalf as well, which adds shift; the
    // assignment covers the shifted form too.
    const QList<ShortcutAssignment> peers{ShortcutAssignment{
        QStringLiteral("Window Switcher: Next"),
        KeyboardShortcut{48, QStringLiteral("Tab"), ShortcutModifiers(ShortcutModifiers::option)}, true}};
    EXPECT_EQ(plan.conflicts({QStringLiteral("topHalf")}, peers).value(QStringLiteral("topHalf")),
              QStringLiteral("Conflicts with Window Switcher: Next"));
    EXPECT_EQ(plan.conflicts({QStringLiteral("bottomHalf")}, peers).value(QStringLiteral("bottomHalf")),
              QStringLiteral("Conflicts with Window Switcher: Next"));
}

TEST_F(RectangleMigrationPlanTest, TheChangeReplacesOnlyTheWindowShortcutsAndPassesTheirChecks) {
    WindowManagementPreferences behavior;
    // Marks the window preferences with a value that has to come back byte for byte, as importing
    // shortcuts must not rewrite them.
    behavior.gap = 7;
    const QByteArray behaviorData = behavior.toJsonData();
    // This time the built-in shortcuts are passed as saved data. leftHalf asks for what the left
    // half has already, topHalf is new, and unknownAction has no arrangement.
    const RectangleMigrationPlan plan =
        planOf({{QStringLiteral("topHalf"), shortcut(126, command | option)},
                {QStringLiteral("leftHalf"), shortcut(123, command | option | control)},
                {QStringLiteral("unknownAction"), shortcut(1, command)}},
               baseline(behaviorData, windowShortcutsData(defaultWindowShortcuts())));
    // The left half's shortcut as it stands (label aside) changes nothing.
    EXPECT_EQ(plan.mutations({QStringLiteral("leftHalf")}, {}).error().kind, Kind::selection);
    // No selection at all is refused in the same way as one that changes nothing or one of
    // unsupported rows: each would lead to no change.
    EXPECT_EQ(plan.mutations({}, {}).error().kind, Kind::selection);
    EXPECT_EQ(plan.mutations({QStringLiteral("unknownAction")}, {}).error().kind, Kind::selection);

    const auto changes = plan.mutations({QStringLiteral("topHalf")}, {});
    ASSERT_TRUE(changes.has_value()) << changes.error().message.toStdString();
    // Both settings are returned though only the shortcuts differ, so the caller gets the windows
    // section as a whole.
    ASSERT_EQ(changes->size(), 2);
    EXPECT_EQ(changes->at(0).key, QStringLiteral("talvorn.windowBehavior"));
    EXPECT_EQ(std::get<QByteArray>(changes->at(0).value->payload), behaviorData)
        << "window preferences untouched";
    const auto shortcuts = windowShortcutsFromData(std::get<QByteArray>(changes->at(1).value->payload));
    ASSERT_TRUE(shortcuts.has_value()) << "the application reads back what the import writes";
    EXPECT_EQ(shortcuts->value(WindowArrangement::topHalf).keyLabel, QStringLiteral("↑"));
    // The built-in set has no shortcut for the top half, so the import adds one entry and carries
    // over the rest.
    EXPECT_EQ(shortcuts->size(), defaultWindowShortcuts().size() + 1);
    EXPECT_TRUE(ConfigurationMutation::validateChanges(*changes).has_value());

    // A baseline of other keys is no windows section.
    auto document = RectangleMigration::parse(exportOf({}));
    ASSERT_TRUE(document.has_value());
    // Just the windowBehavior entry is passed. A setting listed without a value is fine, as in the
    // conflict test, but build() needs the entry itself to be there.
    EXPECT_FALSE(
        RectangleMigrationPlan::build(*document, {baseline(std::nullopt, std::nullopt).at(0)}).has_value());
}

} // namespace
} // namespace talvorn
