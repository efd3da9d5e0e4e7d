// The byte forms of the store's files and of a change list, held against files checked in beside
// this test: a change to the codec that would alter stored files or fingerprints shows here first.
// TALVORN_UPDATE_GOLDEN=1 rewrites them.
#include "TALVORN/maintenance/transfer/ConfigurationFileStore.h"
#include "TALVORN/maintenance/transfer/ConfigurationMappings.h"
#include "TALVORN/maintenance/transfer/ConfigurationMutation.h"
#include "TALVORN/maintenance/transfer/PortableConfiguration.h"
#include "TALVORN/vocabulary/DefaultWindowShortcuts.h"

#include "tests/maintenance/transfer/ConfigurationFixtures.h"
#include "tests/maintenance/transfer/LentSections.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>

namespace talvorn {
namespace {

using namespace talvorn::testing;

// The identifier and the date are constants because a fresh one on each run would change the
// golden bytes.
const QUuid fixedId = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
// The instant ends in 250 milliseconds, so a stored form that kept whole seconds would not read
// back equal.
const QDateTime fixedDate = QDateTime::fromMSecsSinceEpoch(1'700'000'000'250LL, Qt::UTC);

// Values of every kind: data holding JSON, data that does not, text, a Boolean and a removal.
ConfigurationMutation::List everyKind() {
    // The kinds are not matched to their keys: validateChanges would refuse the Boolean under the
    // metric key, but these entries only pass through the canonical form and the fingerprint. The
    // raw bytes need their explicit length of 3, since a plain C string would end at the leading
    // zero.
    return {
        change(QStringLiteral("talvorn.windowSwitcher.v1"), dataValue("{\"b\":1,\"a\":[true,null]}")),
        change(QStringLiteral("talvorn.rename.options.v1"), ConfigurationValue{QByteArray("\x00\xff\x10", 3)}),
        change(QStringLiteral("talvorn.textActions.transform.v1"), textValue("uppercase")),
        change(QStringLiteral("talvorn.diskSpace.metric"), ConfigurationValue{true}),
        change(QStringLiteral("talvorn.battery.preferences"), std::nullopt),
    };
}

// QJsonObject keeps its members sorted by key, so these bytes do not depend on the order in which
// a record fills in its fields.
QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Compares the bytes with the checked-in file, or replaces that file in update mode. The
// assertions return from this helper alone, so the calling test goes on to its next check after a
// failure.
void expectGolden(const QString& name, const QByteArray& bytes) {
    const QString path = QStringLiteral(TALVORN_TRANSFER_GOLDEN "/") + name;
    // Being set is enough, whatever the value, so 0 turns the rewriting on as well. The early
    // return means that a run in this mode compares nothing with the golden files.
    if (qEnvironmentVariableIsSet("TALVORN_UPDATE_GOLDEN")) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(bytes, file.readAll()) << name.toStdString();
}

TEST(ConfigurationRecordsGoldenTest, AChangeListHasOneCanonicalFormAndFingerprint) {
    const auto canonical = ConfigurationMutation::canonicalData(everyKind());
    ASSERT_OK(canonical);
    expectGolden(QStringLiteral("changes.canonical.json"), *canonical);
    const auto fingerprint = ConfigurationMutation::fingerprint(everyKind());
    ASSERT_OK(fingerprint);
    // The fingerprint consists of hexadecimal digits, so the conversion to Latin-1 loses nothing.
    expectGolden(QStringLiteral("changes.fingerprint.txt"), fingerprint->toLatin1());
}

// The window shortcuts have one stored form: what an import writes is byte for byte what the settings
// write, and what the application reads back at launch.
TEST(ConfigurationRecordsGoldenTest, TheWindowShortcutsHaveOneStoredFormThatImportsAndTheApplicationShare) {
    const QByteArray stored = windowShortcutsData(defaultWindowShortcuts());
    expectGolden(QStringLiteral("window-shortcuts.json"), stored);
    EXPECT_EQ(windowShortcutsFromData(stored), defaultWindowShortcuts());

    // The same default shortcuts now take the import's path: into a portable record, then into a
    // list of changes. The bytes that come out are compared with `stored` above.
    PortableConfiguration record;
    WindowConfiguration windows;
    // The portable record knows an arrangement by its raw value, so the typed key is turned into
    // that name first.
    for (auto it = defaultWindowShortcuts().cbegin(); it != defaultWindowShortcuts().cend(); ++it)
        windows.shortcuts.insert(rawValue(it.key()), it.value());
    setLent(record, windows);
    const auto changes = ConfigurationMutation::importChanges(record, {});
    ASSERT_OK(changes);
    const auto imported = std::find_if(changes->cbegin(), changes->cend(), [](const ConfigurationMutation& change) {
        return change.key == QStringLiteral("talvorn.windowShortcuts");
    });
    ASSERT_NE(imported, changes->cend());
    // A removal has no value to look into, and std::get throws when the payload is of another
    // kind, so both are settled before the comparison.
    ASSERT_TRUE(imported->value && std::holds_alternative<QByteArray>(imported->value->payload));
    EXPECT_EQ(std::get<QByteArray>(imported->value->payload), stored);

    // A list the application would refuse at launch is refused by the import's own check too.
    QByteArray repeated = "[";
    // The loop includes the limit itself, so the list holds one pair more than
    // mostWindowShortcuts. The comma goes before each pair but the first, which keeps the text
    // valid JSON and leaves the content as the reason for the refusal.
    for (int i = 0; i <= mostWindowShortcuts; ++i)
        repeated += QByteArray(i ? "," : "") + R"("leftHalf",{"keyCode":123,"keyLabel":"L","modifiers":7})";
    repeated += "]";
    EXPECT_EQ(windowShortcutsFromData(repeated), std::nullopt);
    EXPECT_FALSE(ConfigurationMutation::validateChanges(
                     {change(QStringLiteral("talvorn.windowShortcuts"), ConfigurationValue{repeated})})
                     .has_value());
}

TEST(ConfigurationRecordsGoldenTest, StoreFilesKeepTheirFormAndReadBackEqual) {
    PendingConfiguration pending = makePending();
    // Both fields are replaced before the record is written out and before makeRecovery builds on
    // it, so that the two golden files stay the same from run to run.
    pending.id = fixedId;
    pending.createdAt = fixedDate;
    expectGolden(QStringLiteral("pending.json"), compact(pending.toJson()));
    const auto pendingBack = PendingConfiguration::fromJson(pending.toJson());
    ASSERT_OK(pendingBack);
    // The records are compared through their written form: what was read back must write the same
    // bytes again.
    EXPECT_EQ(compact(pendingBack->toJson()), compact(pending.toJson()));
    // Reading and validating are separate steps, so a record that parses has still to be checked
    // by its own rules.
    EXPECT_OK(pendingBack->validate());

    const ConfigurationRecovery recovery = makeRecovery(pending);
    expectGolden(QStringLiteral("recovery.json"), compact(recovery.toJson()));
    const auto recoveryBack = ConfigurationRecovery::fromJson(recovery.toJson());
    ASSERT_OK(recoveryBack);
    EXPECT_EQ(recoveryBack->values, recovery.values);
    EXPECT_OK(recoveryBack->validate());

    const ConfigurationTransferStatus status{ConfigurationTransferStatus::State::prepared, fixedDate,
                                             ConfigurationFileStore::preparedMessage};
    expectGolden(QStringLiteral("status.json"), compact(status.toJson()));
    const auto statusBack = ConfigurationTransferStatus::fromJson(status.toJson());
    ASSERT_OK(statusBack);
    // Holds only if the milliseconds survive the trip through the file's text.
    EXPECT_EQ(statusBack->date, fixedDate);
    EXPECT_EQ(statusBack->message, status.message);
}

} // namespace
} // namespace talvorn
