/*
 * Checks the rules that portable records must meet: identifier formats, shortcut labels, awake
 * rules, favorites, utility preferences and workspaces. Most tests run a table of inputs with
 * expected verdicts, while the record tests also send values through toJson and fromJson and
 * compare the results. The awake-rule tests build on two helpers, predicate and rule, which
 * produce a valid starting value that a case then changes in one respect. The tests share no
 * state, so they can run in any order.
 */
#include "TALVORN/power/awakerules/PortableAwakeRule.h"
#include "TALVORN/files/favorites/PortableFavorite.h"
#include "TALVORN/files/FilesSettingsSections.h"
#include "TALVORN/vocabulary/PortableValueChecks.h"
#include "TALVORN/windows/workspaces/PortableWorkspace.h"

#include "tests/support/TestSupport.h"

#include <QJsonDocument>

namespace talvorn {
namespace {

using Trigger = PortableAwakeRule::Trigger;

TEST(PortableRecordsTest, BundleIdentifiersMustBeReverseDNS) {
    // 250 letters plus the five characters of ".abcd" make 255, the longest identifier accepted
    // here. The table adds one more letter to show that 256 is refused.
    const QString longest = QString(250, QLatin1Char('a')) + QStringLiteral(".abcd");
    const QList<std::pair<QString, bool>> cases{
        {QStringLiteral("org.mozilla.firefox"), true},
        {QStringLiteral("a-1.B2"), true},
        {longest, true},
        {longest + QLatin1Char('e'), false},
        {QStringLiteral("nodot"), false},
        {QStringLiteral("two..dots"), false},
        {QStringLiteral(".leading"), false},
        {QStringLiteral("trailing."), false},
        {QStringLiteral("under_score.app"), false},
        {QStringLiteral("caf\u00e9.app"), false},
        {QStringLiteral("with space.app"), false},
    };
    // Guards the boundary case itself: if the string above were edited to another length, the two
    // length cases would no longer sit on either side of the limit.
    ASSERT_EQ(longest.toUtf8().size(), 255);
    for (const auto& [identifier, valid] : cases)
        EXPECT_EQ(portable::isValidReverseDNSIdentifier(identifier), valid) << identifier.toStdString();
}

TEST(PortableRecordsTest, DisplayIdentitiesAreUUIDsOrNumberedDisplays) {
    // The display number must fit in 32 unsigned bits, so 4294967295 passes and 4294967296 does
    // not. The prefix is case-sensitive and must be followed by bare digits, which is why
    // "display-+1" fails.
    const QList<std::pair<QString, bool>> cases{
        {QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"), true},
        {QStringLiteral("display-0"), true},
        {QStringLiteral("display-4294967295"), true},
        {QStringLiteral("display-4294967296"), false},
        {QStringLiteral("display-"), false},
        {QStringLiteral("display-x"), false},
        {QStringLiteral("display-+1"), false},
        {QStringLiteral("Display-1"), false},
    };
    for (const auto& [identity, valid] : cases)
        EXPECT_EQ(portable::isValidDisplayIdentity(identity), valid) << identity.toStdString();
}

TEST(PortableRecordsTest, AShortcutsPortableLabelComesFromItsKeyOrItsOneCharacter) {
    struct Case {
        quint32 keyCode;
        QString label;
        QString portable;
    };
    // For some key codes the key decides the label, so 36 turns "Enter" into "↩". Otherwise a
    // single printable character is kept, and an empty, longer or control-character label falls
    // back to "Key " plus the code. The last case is "e" with a combining accent: two code units
    // but one visible character, so counting QString elements would wrongly reject it.
    const QList<Case> cases{
        {49, QStringLiteral(" "), QStringLiteral("Space")},
        {36, QStringLiteral("Enter"), QStringLiteral("↩")},
        {0, QStringLiteral("A"), QStringLiteral("A")},
        {0, QStringLiteral("AB"), QStringLiteral("Key 0")},
        {12, QString(), QStringLiteral("Key 12")},
        {7, QStringLiteral("\u0007"), QStringLiteral("Key 7")},
        {14, QStringLiteral("e\u0301"), QStringLiteral("e\u0301")},
    };
    for (const Case& each : cases) {
        KeyboardShortcut shortcut;
        shortcut.keyCode = each.keyCode;
        shortcut.keyLabel = each.label;
        shortcut.modifiers = ShortcutModifiers{11};
        const KeyboardShortcut result = portable::normalized(shortcut);
        EXPECT_EQ(result.keyLabel, each.portable) << each.keyCode;
        EXPECT_EQ(result.keyCode, each.keyCode);
        EXPECT_EQ(result.modifiers, shortcut.modifiers) << "modifiers never change";
    }
}

// Each call creates a new id, so predicates made here can sit in one rule without breaking the
// unique-id requirement.
PortableAwakePredicate predicate(AwakePredicateKind kind, double threshold = 50,
                                 std::optional<QString> bundle = std::nullopt) {
    return PortableAwakePredicate{QUuid::createUuid(), kind, threshold, true, std::move(bundle)};
}

// Sets only the optional fields that the given trigger takes, leaving the others empty, because a
// stray field can make a rule invalid. externalDisplayAndPower needs none of them.
PortableAwakeRule rule(Trigger trigger) {
    PortableAwakeRule made;
    made.id = QUuid::createUuid();
    made.trigger = trigger;
    made.maximumMinutes = 60;
    if (trigger == Trigger::application)
        made.applicationBundleID = QStringLiteral("org.mozilla.firefox");
    if (trigger == Trigger::schedule)
        made.schedule = KeepAwakeSchedule{};
    if (trigger == Trigger::systemConditions) {
        made.mode = AwakeSystemConditions::Mode::any;
        // A threshold of 5000 would be absurd for a battery level, yet the rule is expected to be
        // valid: the threshold is not range-checked for externalPower.
        made.predicates = QList<PortableAwakePredicate>{predicate(AwakePredicateKind::externalPower, 5000)};
    }
    return made;
}

TEST(PortableRecordsTest, ARuleCarriesExactlyWhatItsTriggerTakes) {
    // Starts from a valid rule and applies one change, so a refusal can be traced to that change
    // alone.
    const auto with = [](Trigger trigger, const std::function<void(PortableAwakeRule&)>& change) {
        PortableAwakeRule made = rule(trigger);
        change(made);
        return made;
    };
    KeepAwakeSchedule sameMinutes;
    sameMinutes.startMinute = 600;
    sameMinutes.endMinute = 600;
    struct Case {
        const char* name;
        PortableAwakeRule rule;
        bool valid;
    };
    // The duration runs from 1 to 10080 minutes, which is 7 × 24 × 60, or one week. A schedule is
    // refused on an application rule but allowed beside system conditions.
    const QList<Case> cases{
        {"each trigger as made", rule(Trigger::externalDisplayAndPower), true},
        {"application", rule(Trigger::application), true},
        {"schedule", rule(Trigger::schedule), true},
        {"system conditions", rule(Trigger::systemConditions), true},
        {"0 minutes", with(Trigger::schedule, [](auto& r) { r.maximumMinutes = 0; }), false},
        {"10081 minutes", with(Trigger::schedule, [](auto& r) { r.maximumMinutes = 10081; }), false},
        {"10080 minutes", with(Trigger::schedule, [](auto& r) { r.maximumMinutes = 10080; }), true},
        {"application with a schedule", with(Trigger::application, [](auto& r) { r.schedule = KeepAwakeSchedule{}; }),
         false},
        {"conditions within a schedule",
         with(Trigger::systemConditions, [](auto& r) { r.schedule = KeepAwakeSchedule{}; }), true},
        {"a schedule starting where it ends", with(Trigger::schedule, [&](auto& r) { r.schedule = sameMinutes; }),
         false},
        {"no conditions", with(Trigger::systemConditions, [](auto& r) { r.predicates->clear(); }), false},
        {"nine conditions",
         with(Trigger::systemConditions,
              [](auto& r) {
                  // Eight additions to the one predicate from rule() make nine. Their ids all
                  // differ, so the count is what gets the rule refused, not a duplicate id.
                  for (int i = 0; i < 8; ++i)
                      r.predicates->append(predicate(AwakePredicateKind::externalDisplay));
              }),
         false},
        {"two conditions with one id",
         with(Trigger::systemConditions, [](auto& r) { r.predicates->append(r.predicates->first()); }), false},
        {"battery at 0", with(Trigger::systemConditions,
                              [](auto& r) { r.predicates = {{predicate(AwakePredicateKind::batteryAtLeast, 0)}}; }),
         false},
        {"battery at 100",
         with(Trigger::systemConditions,
              [](auto& r) { r.predicates = {{predicate(AwakePredicateKind::batteryAtLeast, 100)}}; }),
         true},
        {"idle 29 s", with(Trigger::systemConditions,
                           [](auto& r) { r.predicates = {{predicate(AwakePredicateKind::idleAtLeast, 29)}}; }),
         false},
        {"a volume naming an application",
         with(Trigger::systemConditions,
              [](auto& r) {
                  // An application id on a volume predicate is refused, whereas the next case
                  // shows that a running-application predicate may lack one and still be valid.
                  r.predicates = {{predicate(AwakePredicateKind::mountedVolume, 50, QStringLiteral("org.a.b"))}};
              }),
         false},
        {"a running application left to map",
         with(Trigger::systemConditions,
              [](auto& r) { r.predicates = {{predicate(AwakePredicateKind::runningApplication)}}; }),
         true},
    };
    for (const Case& each : cases)
        EXPECT_EQ(each.rule.isValid(), each.valid) << each.name;
}

TEST(PortableRecordsTest, RecordsReadBackAsWrittenAndRefuseWhatTheyDoNotKnow) {
    PortableAwakeRule conditions = rule(Trigger::systemConditions);
    const auto back = PortableAwakeRule::fromJson(conditions.toJson());
    // Stops the test on a failed decode, since the next line dereferences the result.
    ASSERT_OK(back);
    EXPECT_EQ(*back, conditions);

    // An explicit null reads the same as an absent field, and an unrecognised key is ignored
    // rather than failing the decode.
    QJsonObject nullMode = rule(Trigger::schedule).toJson();
    nullMode.insert(QStringLiteral("mode"), QJsonValue::Null);
    nullMode.insert(QStringLiteral("unknown"), 1);
    const auto withNull = PortableAwakeRule::fromJson(nullMode);
    ASSERT_OK(withNull);
    EXPECT_EQ(withNull->mode, std::nullopt);

    // Copied from an object that has just decoded successfully, so the unknown trigger name is the
    // only possible cause of the failure.
    QJsonObject unknownTrigger = nullMode;
    unknownTrigger.insert(QStringLiteral("trigger"), QStringLiteral("lidClosed"));
    EXPECT_FALSE(PortableAwakeRule::fromJson(unknownTrigger));

    const PortableFavorite favorite{QUuid::createUuid(), SavedFolderKind::project};
    EXPECT_EQ(favorite.toJson().value(QStringLiteral("kind")).toString(), QStringLiteral("Project"));
    EXPECT_EQ(PortableFavorite::fromJson(favorite.toJson()), favorite);
    // Ids are written in upper case without braces; changing that would alter the stored form even
    // if reading still worked.
    EXPECT_EQ(favorite.toJson().value(QStringLiteral("id")).toString(),
              favorite.id.toString(QUuid::WithoutBraces).toUpper());

    const PortableUtilityPreferences utilities;
    EXPECT_EQ(PortableUtilityPreferences::fromJson(utilities.toJson()), utilities);
    // Decoding and validation are separate steps: fromJson accepts the unlisted name and only
    // isValid rejects it, so a successful decode does not prove that the preferences are usable.
    QJsonObject oddName = utilities.toJson();
    oddName.insert(QStringLiteral("textTransform"), QStringLiteral("Plain"));
    const auto odd = PortableUtilityPreferences::fromJson(oddName);
    ASSERT_OK(odd) << "a name outside the list still decodes";
    EXPECT_FALSE(odd->isValid());
}

TEST(PortableRecordsTest, WorkspacesAndUtilitiesKeepTheirLimits) {
    // Only the horizontal position and width vary; the fixed values are acceptable, as the first
    // workspace below shows.
    const auto window = [](double x, double width) {
        return PortableWorkspaceWindow{QUuid::createUuid(), QStringLiteral("org.gnome.Terminal"),
                                       QStringLiteral("display-1"), NormalizedWindowRegion{x, 0, width, 0.5}};
    };
    // 0.25 + 0.75 is exactly 1, so the window touches the far edge and is still valid. Below, 0.5
    // + 0.50001 gives 1.00001 and is refused, as are a width of 0.04 and a negative position.
    PortableWorkspace workspace{QUuid::createUuid(), {window(0.25, 0.75)}};
    EXPECT_TRUE(workspace.isValid());
    EXPECT_FALSE((PortableWorkspace{workspace.id, {}}).isValid());
    EXPECT_FALSE((PortableWorkspace{workspace.id, {window(0.5, 0.50001)}}).isValid());
    EXPECT_FALSE((PortableWorkspace{workspace.id, {window(0, 0.04)}}).isValid());
    EXPECT_FALSE((PortableWorkspace{workspace.id, {window(-0.1, 0.5)}}).isValid());
    // Every window here is acceptable by itself and has its own id, so the refusal comes from
    // having 33 of them.
    PortableWorkspace crowded{workspace.id, {}};
    for (int i = 0; i < 33; ++i)
        crowded.windows.append(window(0, 0.5));
    EXPECT_FALSE(crowded.isValid());
    EXPECT_EQ(PortableWorkspace::fromJson(workspace.toJson()), workspace);

    // This baseline must be valid first, otherwise the refusals below would prove nothing.
    PortableUtilityPreferences utilities;
    utilities.textTransform = QStringLiteral("joinLines");
    utilities.diskMetric = QStringLiteral("Allocated Size");
    utilities.numberStart = 999'999;
    EXPECT_TRUE(utilities.isValid());
    for (const auto& broken : std::initializer_list<std::function<void(PortableUtilityPreferences&)>>{
             [](auto& u) { u.numberStart = -1; }, [](auto& u) { u.numberDigits = 0; },
             [](auto& u) { u.numberDigits = 7; }, [](auto& u) { u.diskMetric = QStringLiteral("logical size"); }}) {
        // A fresh copy for each change keeps one broken field from hiding another. Digits of 0 and
        // 7 are both refused, and "logical size" fails because names must match exactly, including
        // case.
        PortableUtilityPreferences changed = utilities;
        broken(changed);
        EXPECT_FALSE(changed.isValid());
    }
}

} // namespace
} // namespace talvorn
