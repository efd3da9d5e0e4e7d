/*
 * Checks how charging is paused, the adapter cut and both handed back, on a simulated SMC and on a
 * copied sysfs tree. A journal file in the state folder marks a control as taken by this program,
 * and restore relies on it to decide what it may release. The tests therefore compare three things
 * after each step: the returned failure, the key or attribute value, and the journal. Keys or
 * files in an unexpected state must lead to a refusal, not to a write.
 */
#include "Quorvel/ChargeHardware.h"
#include "Quorvel/ChargeHardwareSysfs.h"
#include "Quorvel/simulated/SimulatedSmc.h"
#include "tests/shared/SharedFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using Failure = ChargeHardwareAccess::Failure;
using talvorn::testing::readFile;
using talvorn::testing::writeFile;

namespace {

// Gives a fresh folder on each call and sets its mode before a StateFolder is built on it.
QString stateFolder() {
    const QString folder = talvorn::testing::temporaryFolder();
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    return folder;
}

// One simulated computer without fans, together with its hardware object. The privilege callback
// holds a pointer to this object, so it must stay where it was built.
struct Machine {
    explicit Machine(SimulatedSmc::ChargeScheme scheme = SimulatedSmc::ChargeScheme::chte)
        : smc({scheme, 0}, [] { return 0.0; }, [] { return QDateTime::currentDateTimeUtc(); }) {}
    QString folder = stateFolder();
    SimulatedSmc smc;
    // Read on each call of the callback, so a test can withdraw the privilege after construction.
    bool root = true;
    ChargeHardware hardware{smc, StateFolder(folder, ::geteuid()), [this] { return root; }};
    QByteArray chte() const { return *smc.value("CHTE"); }
    bool journal(const char* name) const { return QFile::exists(folder + "/" + name); }
};

} // namespace

// Takes both controls and releases them with one restore, which must reset both keys and remove
// both journals.
TEST(ChargeHardware, PausingJournalsFirstAndRestoringRemovesTheJournalLast) {
    Machine m;
    ASSERT_TRUE(m.hardware.pauseCharging());
    EXPECT_EQ(m.chte(), QByteArray("\x01\x00\x00\x00", 4));
    EXPECT_TRUE(m.journal("charge-owned"));
    // In Qt's permission flags the two low hex digits stand for group and others, so neither may
    // have access to the journal.
    EXPECT_EQ(QFileInfo(m.folder + "/charge-owned").permissions() & 0x0077, 0);
    ASSERT_TRUE(m.hardware.disconnectAdapter());
    EXPECT_EQ(*m.smc.value("CHIE"), QByteArray(1, 8));
    ASSERT_TRUE(m.hardware.restore());
    EXPECT_EQ(m.chte(), QByteArray(4, '\0'));
    EXPECT_EQ(*m.smc.value("CHIE"), QByteArray(1, 0));
    EXPECT_FALSE(m.journal("charge-owned"));
    EXPECT_FALSE(m.journal("adapter-owned"));
}

TEST(ChargeHardware, KeysEngagedBySomeoneElseAreNeverTakenOver) {
    Machine m;
    // The same bytes our own pause would write, but with no journal to claim them.
    m.smc.setValue("CHTE", QByteArray("\x01\x00\x00\x00", 4));
    EXPECT_EQ(m.hardware.pauseCharging().error(), Failure::foreignState);
    EXPECT_TRUE(m.hardware.restore()) << "without our journal the keys are left alone";
    EXPECT_EQ(m.chte(), QByteArray("\x01\x00\x00\x00", 4));
    // Neither the paused nor the released pattern, so the state can't be reported as engaged or
    // not and becomes an error.
    m.smc.setValue("CHTE", QByteArray("\x01\x01\x00\x00", 4));
    EXPECT_EQ(m.hardware.isEngaged(*m.hardware.chargeKeys()).error(), Failure::foreignState);
}

TEST(ChargeHardware, KeyPairSchemeHasNoAdapterControl) {
    Machine m(SimulatedSmc::ChargeScheme::pair);
    ASSERT_TRUE(m.hardware.pauseCharging());
    EXPECT_EQ(*m.smc.value("CH0B"), QByteArray(1, 2));
    EXPECT_EQ(m.hardware.disconnectAdapter().error(), Failure::foreignState);
    // CH0B still holds 2 while CH0C is 0. A pair that disagrees counts as foreign, not as half
    // paused.
    m.smc.setValue("CH0C", QByteArray(1, 0));
    EXPECT_EQ(m.hardware.isEngaged(*m.hardware.chargeKeys()).error(), Failure::foreignState);
    // A well-formed adapter journal on a machine without the adapter key. Its mode must be 0600,
    // because a looser one would fail as a journal error before the missing key mattered.
    writeFile(m.folder + "/adapter-owned", QByteArray(1, 1));
    ::chmod(QFile::encodeName(m.folder + "/adapter-owned").constData(), 0600);
    EXPECT_EQ(m.hardware.reconnectAdapter().error(), Failure::unsupported);
}

TEST(ChargeHardware, WrongKeyInformationIsUnsupportedBeforeAnyRead) {
    // Each case departs from the good key (4, ui32, 0xD0) in one property: size, type or
    // attributes.
    for (const auto& [size, type, attributes] : {std::tuple{1, "ui32", 0xD0}, std::tuple{4, "ui16", 0xD0},
                                                 std::tuple{4, "ui32", 0x80}}) {
        Machine m;
        m.smc.defineKey("CHTE", 4, "ui32", 0xD0, QByteArray(4, 0)); // probe sees a good key first
        // The scheme is found while the key is still good, so the failure below comes from
        // checking the key again at the time of use.
        ASSERT_TRUE(m.hardware.eligible());
        m.smc.defineKey("CHTE", size, type, std::uint8_t(attributes), QByteArray(4, 0));
        // Drops the calls made so far, so the loop below inspects just those made for isEngaged.
        m.smc.clearCalls();
        EXPECT_EQ(m.hardware.isEngaged(*m.hardware.chargeKeys()).error(), Failure::unsupported);
        for (const auto& call : m.smc.calls())
            EXPECT_NE(call.command, SmcKeyData::readBytes);
    }
}

TEST(ChargeHardware, AFailedWriteRollsBackAndAMissingSchemeIsUnsupported) {
    Machine m(SimulatedSmc::ChargeScheme::pair);
    // CH0B is written first and succeeds, then CH0C refuses, which leaves a half-made pause to
    // undo.
    m.smc.setFault("CH0C", {.writesFail = true});
    EXPECT_EQ(m.hardware.pauseCharging().error(), Failure::io);
    EXPECT_EQ(*m.smc.value("CH0B"), QByteArray(1, 0)) << "the first key of the pair was rolled back";
    EXPECT_TRUE(m.journal("charge-owned")) << "the refusing key is not confirmed released yet";
    m.smc.clearFault("CH0C");
    // With the journal still there, restore knows it has to finish the release, and removes the
    // file once both keys can be written.
    EXPECT_TRUE(m.hardware.restore());
    EXPECT_FALSE(m.journal("charge-owned"));
    Machine none(SimulatedSmc::ChargeScheme::none);
    EXPECT_EQ(none.hardware.pauseCharging().error(), Failure::unsupported);
    // With nothing taken there is nothing to release, so restore succeeds even where pausing is
    // unsupported.
    EXPECT_TRUE(none.hardware.restore());
    Machine user;
    user.root = false;
    EXPECT_EQ(user.hardware.pauseCharging().error(), Failure::unsupported);
}

// A journal either counts as present, is plainly missing, or is a failure. A damaged or odd file
// mustn't read as absent, since keys that are still held would then be left alone.
TEST(ChargeHardware, OnlyAPerfectJournalCountsAndNothingElseIsMistakenForAbsence) {
    struct Case {
        const char* name;
        std::function<void(const QString& path, Machine& m)> make;
        std::optional<bool> present; // nothing: a journal failure
    };
    const QList<Case> cases{
        {"missing", [](const QString&, Machine&) {}, false},
        {"one byte 0x01", [](const QString& path, Machine&) { writeFile(path, QByteArray(1, 1)); }, true},
        {"two bytes", [](const QString& path, Machine&) { writeFile(path, QByteArray(2, 1)); }, std::nullopt},
        {"byte 0x02", [](const QString& path, Machine&) { writeFile(path, QByteArray(1, 2)); }, std::nullopt},
        {"empty", [](const QString& path, Machine&) { writeFile(path, {}); }, std::nullopt},
        {"mode 0644", [](const QString& path, Machine&) {
             writeFile(path, QByteArray(1, 1));
             ::chmod(QFile::encodeName(path).constData(), 0644);
         }, std::nullopt},
        {"second link", [](const QString& path, Machine& m) {
             // The second name raises the file's link count to 2, while content and mode stay
             // correct.
             writeFile(path, QByteArray(1, 1));
             ::link(QFile::encodeName(path).constData(), QFile::encodeName(m.folder + "/other").constData());
         }, std::nullopt},
        {"symbolic link", [](const QString& path, Machine& m) {
             // The target is a perfect journal in itself, so the link alone must cause the
             // refusal.
             writeFile(m.folder + "/target", QByteArray(1, 1));
             ::chmod(QFile::encodeName(m.folder + "/target").constData(), 0600);
             QFile::link(m.folder + "/target", path);
         }, std::nullopt},
    };
    for (const Case& c : cases) {
        Machine m;
        const QString path = m.folder + "/charge-owned";
        c.make(path, m);
        // Sets the proper mode so that it can't be the reason another case fails. The missing
        // file, the symbolic link and the case about the mode are left out.
        if (QFileInfo(path).isFile() && !QFileInfo(path).isSymLink() && QString(c.name) != "mode 0644")
            ::chmod(QFile::encodeName(path).constData(), 0600);
        const auto present = m.hardware.journalPresent(ChargeHardwareAccess::Journal::charge);
        // If reading fails, value_or gives the opposite of the expected value, so an error can't
        // pass as a match.
        if (c.present)
            EXPECT_EQ(present.value_or(!*c.present), *c.present) << c.name;
        else
            EXPECT_TRUE(!present && present.error() == Failure::journal) << c.name;
    }
    Machine foreign;
    // The folder is empty and expected to belong to another user id, so a plain "absent" would be
    // the wrong answer.
    ChargeHardware other(foreign.smc, StateFolder(foreign.folder, ::geteuid() + 1), [] { return true; });
    EXPECT_EQ(other.journalPresent(ChargeHardwareAccess::Journal::charge).error(), Failure::journal)
        << "a folder of another owner is never believed";
}

TEST(ChargeHardware, AStaleJournalBlocksPausingUntilRestoreRemovesIt) {
    Machine m;
    // A journal without engaged keys, as an interruption between writing the journal and writing
    // the key would leave it.
    ASSERT_TRUE(m.hardware.createJournal(ChargeHardwareAccess::Journal::charge));
    EXPECT_EQ(m.hardware.pauseCharging().error(), Failure::journal);
    ASSERT_TRUE(m.hardware.restore());
    EXPECT_TRUE(m.hardware.pauseCharging());
}

// One attribute serves both controls here, so its value can express a pause or a discharge but not
// both at once.
TEST(ChargeHardwareSysfs, MapsTheGroupsOntoChargeBehaviour) {
    // Works on a copy, because the test writes to the attribute.
    const QString root = talvorn::testing::copyQuorvelFixture("laptop", talvorn::testing::temporaryFolder());
    const QString attribute = root + "/sys/class/power_supply/BAT0/charge_behaviour";
    const QString folder = stateFolder();
    ChargeHardwareSysfs hardware(root, StateFolder(folder, ::geteuid()), [] { return true; });
    ASSERT_TRUE(hardware.eligible());
    ASSERT_TRUE(hardware.adapterKeys().has_value());
    ASSERT_TRUE(hardware.pauseCharging());
    EXPECT_EQ(readFile(attribute), "inhibit-charge");
    ASSERT_TRUE(hardware.restore());
    EXPECT_EQ(readFile(attribute), "auto");
    EXPECT_FALSE(QFile::exists(folder + "/charge-owned"));
    ASSERT_TRUE(hardware.disconnectAdapter());
    EXPECT_EQ(readFile(attribute), "force-discharge");
    // Discharging is our own state on the adapter side, so the charging side reads as not engaged
    // instead of foreign.
    EXPECT_EQ(hardware.isEngaged(*hardware.chargeKeys()), false);
    ASSERT_TRUE(hardware.restore());
    EXPECT_EQ(readFile(attribute), "auto");
    // Square brackets mark the selected choice in sysfs. This one is neither ours nor the released
    // state.
    writeFile(attribute, "[inhibit-charge-awake]\n");
    EXPECT_EQ(hardware.isEngaged(*hardware.chargeKeys()).error(), Failure::foreignState);
    writeFile(attribute, "inhibit-charge\n");
    EXPECT_EQ(hardware.pauseCharging().error(), Failure::foreignState) << "another program's pause is not ours";
}

TEST(ChargeHardwareSysfs, ABatteryWithoutChargeBehaviourIsNotEligible) {
    const QString root = talvorn::testing::copyQuorvelFixture("laptop", talvorn::testing::temporaryFolder());
    QFile::remove(root + "/sys/class/power_supply/BAT0/charge_behaviour");
    ChargeHardwareSysfs hardware(root, StateFolder(stateFolder(), ::geteuid()), [] { return true; });
    EXPECT_FALSE(hardware.eligible());
    EXPECT_EQ(hardware.pauseCharging().error(), Failure::unsupported);
    // Restore has no journal to act on, so the missing attribute doesn't make it fail.
    EXPECT_TRUE(hardware.restore());
}

TEST(ChargeHardwareSysfs, APeripheralsBatteryIsNeverTheOneControlled) {
    const QString root = talvorn::testing::copyQuorvelFixture("laptop", talvorn::testing::temporaryFolder());
    // Listed before BAT0, with the same attribute: a wireless mouse's battery as hid-logitech shows it.
    const QString mouse = root + "/sys/class/power_supply/AAA-mouse";
    ASSERT_TRUE(QDir().mkpath(mouse));
    writeFile(mouse + "/type", "Battery\n");
    // The scope Device marks a battery that powers a peripheral, which is what rules it out
    // although its attribute offers inhibit-charge.
    writeFile(mouse + "/scope", "Device\n");
    writeFile(mouse + "/charge_behaviour", "[auto] inhibit-charge\n");
    ChargeHardwareSysfs hardware(root, StateFolder(stateFolder(), ::geteuid()), [] { return true; });
    ASSERT_TRUE(hardware.pauseCharging());
    EXPECT_EQ(readFile(root + "/sys/class/power_supply/BAT0/charge_behaviour"), "inhibit-charge");
    // The original text with its brackets is still there, which shows that nothing was written to
    // it.
    EXPECT_EQ(readFile(mouse + "/charge_behaviour"), "[auto] inhibit-charge");
    ASSERT_TRUE(hardware.restore());
}
