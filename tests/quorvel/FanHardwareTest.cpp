/*
 * Checks the layer that takes fans over and gives them back, in two forms: controller keys on a
 * simulation, and hwmon files in a copied sysfs tree. Both follow one cycle: a claim records the
 * fans in the fan-owned file and forces their mode, targets are then accepted, and restoring puts
 * the mode back and removes the file. Between steps the tests look at the keys or files
 * themselves. Layout probing and the journal's line format are checked on their own.
 */
#include "Quorvel/FanHardware.h"
#include "Quorvel/FanHardwareHwmon.h"
#include "Quorvel/FanKeyLayout.h"
#include "Quorvel/SmcAccess.h"
#include "Quorvel/simulated/SimulatedSmc.h"
#include "tests/shared/SharedFixtures.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using Failure = FanHardwareAccess::Failure;
using talvorn::testing::readFile;
using talvorn::testing::writeFile;

namespace {

// Gives the folder fixed 0755 permissions, whatever temporaryFolder chose.
QString stateFolder() {
    const QString folder = talvorn::testing::temporaryFolder();
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    return folder;
}

// A complete machine for one test. Its callbacks capture this, so a copied or moved object would
// still refer to the old one. folder and smc stand before hardware because hardware is built from
// both.
struct Fans {
    explicit Fans(SimulatedSmc::Machine machine = {})
        : smc(machine, [this] { return clock; }, [] { return QDateTime::currentDateTimeUtc(); }) {}
    double clock = 0;
    QString folder = stateFolder();
    SimulatedSmc smc;
    // Waits are recorded here and return at once, so a test can check how long the hardware meant
    // to pause.
    QList<double> slept;
    FanHardware hardware{{smc, FanOwnershipJournal(StateFolder(folder, ::geteuid())), [] { return true; },
                          [this] { return clock; }, [this](double s) { slept.append(s); }}};
};

SimulatedSmc::Machine forceBitsMachine() {
    SimulatedSmc::Machine machine;
    machine.fanMode = SimulatedSmc::FanMode::forceBits;
    return machine;
}

} // namespace

TEST(FanKeyLayout, ProbesCountModeKeysAndForceBits) {
    Fans modeKeys;
    const auto layout = FanKeyLayout::probe(modeKeys.smc);
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->count, 2);
    EXPECT_EQ(layout->modeKeys.at(1), "F1md");
    EXPECT_FALSE(layout->forceBits);
    Fans bits(forceBitsMachine());
    EXPECT_TRUE(FanKeyLayout::probe(bits.smc)->forceBits);
    // On a machine that forces fans by bits, losing this key makes the probe fail as a whole
    // instead of returning a partial layout.
    bits.smc.removeKey("FS! ");
    EXPECT_FALSE(FanKeyLayout::probe(bits.smc).has_value());
    for (const int count : {0, 9}) {
        Fans wrong;
        // The key holds the count as one raw byte, hence the cast; 0 and 9 are both refused.
        wrong.smc.setValue("FNum", QByteArray(1, char(count)));
        EXPECT_FALSE(FanKeyLayout::probe(wrong.smc).has_value()) << count;
    }
    Fans sp78;
    // The key exists, but with the type the temperature keys use below. A speed key of this type
    // must fail the probe, not be read as a speed.
    sp78.smc.defineKey("F0Ac", 2, "sp78", 0x80, QByteArray(2, 0));
    EXPECT_FALSE(FanKeyLayout::probe(sp78.smc).has_value());
}

TEST(FanHardware, SnapshotReadsEveryFanAndAtMostFourTemperatures) {
    Fans f;
    // Four zero bytes are 0 as a flt, so this fan reports no usable minimum; 6000 / 4 gives the
    // 1500 expected below.
    f.smc.setValue("F1Mn", QByteArray(4, '\0'));
    for (const QString key : {"Tp04", "Tp0G", "Te05", "Tp01"})
        f.smc.defineKey(key, 2, "sp78", 0x80, QByteArray("\x28\x00", 2));
    // Forgets the set-up's calls, so the loop below judges the reads of this one snapshot.
    f.smc.clearCalls();
    const auto snapshot = f.hardware.snapshot();
    ASSERT_TRUE(snapshot.has_value());
    ASSERT_EQ(snapshot->fans.size(), 2);
    EXPECT_EQ(snapshot->fans[1].minimum, 1500) << "a minimum of 0 becomes a quarter of the maximum";
    EXPECT_EQ(snapshot->fans[0].mode, 0);
    EXPECT_EQ(snapshot->temperatures.size(), 4u);
    for (const auto& call : f.smc.calls())
        EXPECT_NE(call.key, "TC0P") << "the fifth temperature is never read";
    // One fan with a maximum of 30001 fails the whole snapshot; the other fan is not returned
    // alone.
    f.smc.setValue("F0Mx", *SmcAccess::encode(30001, "flt ", 4));
    EXPECT_EQ(f.hardware.snapshot().error(), Failure::unsupported);
}

TEST(FanHardware, ClaimJournalsThenForcesAndRestoreHandsEveryFanBack) {
    Fans f;
    // Fan 0 is left out on purpose, as the contrast for the target refused below.
    ASSERT_TRUE(f.hardware.claim({1}));
    EXPECT_TRUE(QFile::exists(f.folder + "/fan-owned"));
    EXPECT_EQ(*f.smc.value("F1md"), QByteArray(1, 1));
    ASSERT_TRUE(f.hardware.setTarget(3000, 1));
    EXPECT_EQ(SmcAccess::decode(*f.smc.value("F1Tg"), "flt "), 3000);
    EXPECT_EQ(f.hardware.setTarget(3000, 0).error(), Failure::foreignControl) << "fan 0 is still automatic";
    // Half a revolution above the 6000 maximum is refused, not clamped.
    EXPECT_EQ(f.hardware.setTarget(6000.5, 1).error(), Failure::unsupported);
    // A fan already forced counts as foreign to a new claim, even when this same object forced it.
    // Restore first, then claim again.
    EXPECT_EQ(f.hardware.claim({1}).error(), Failure::foreignControl);
    ASSERT_TRUE(f.hardware.restoreAutomatic());
    EXPECT_EQ(*f.smc.value("F1md"), QByteArray(1, 0));
    EXPECT_FALSE(QFile::exists(f.folder + "/fan-owned"));
    EXPECT_EQ(f.hardware.setTarget(3000, 1).error(), Failure::unsupported) << "no journal, no target";
}

TEST(FanHardware, ClaimRefusesBadSetsAndForeignFansBeforeJournaling) {
    Fans f;
    EXPECT_EQ(f.hardware.claim({}).error(), Failure::unsupported);
    EXPECT_EQ(f.hardware.claim({-1}).error(), Failure::unsupported);
    // Two fans are numbered 0 and 1, so 2 is the first number past the end.
    EXPECT_EQ(f.hardware.claim({2}).error(), Failure::unsupported);
    f.smc.setValue("F0md", QByteArray(1, 1));
    EXPECT_EQ(f.hardware.claim({0}).error(), Failure::foreignControl);
    // A refused claim must leave no file behind, since that file would claim ownership of fans
    // that were never taken.
    EXPECT_FALSE(QFile::exists(f.folder + "/fan-owned"));
}

TEST(FanHardware, ForceBitsAndTheTestKeyRetry) {
    Fans bits(forceBitsMachine());
    ASSERT_TRUE(bits.hardware.claim({1}));
    // One bit for each fan, high byte first: fan 1 is 1 << 1 = 2. The length is given because the
    // value begins with a NUL, which would end a plain string.
    EXPECT_EQ(*bits.smc.value("FS! "), QByteArray("\x00\x02", 2));
    ASSERT_TRUE(bits.hardware.restoreAutomatic());
    EXPECT_EQ(*bits.smc.value("FS! "), QByteArray("\x00\x00", 2));

    SimulatedSmc::Machine locked;
    locked.testKey = true;
    locked.modeNeedsTestKey = true;
    Fans retry(locked);
    ASSERT_TRUE(retry.hardware.claim({0}));
    // The claim needed the test key set before the mode could be written, and it paused once, for
    // three seconds.
    EXPECT_EQ(retry.slept, QList<double>{3.0});
    EXPECT_EQ(*retry.smc.value("Ftst"), QByteArray(1, 1));
    ASSERT_TRUE(retry.hardware.restoreAutomatic());
    // The test key belongs to the hand-back as well: restoring the mode alone would leave the
    // controller changed.
    EXPECT_EQ(*retry.smc.value("Ftst"), QByteArray(1, 0));
}

TEST(FanHardware, AModeKeyOfAnotherValueKeepsTheJournal) {
    Fans f;
    ASSERT_TRUE(f.hardware.claim({0}));
    // 3 is neither automatic nor forced. The hand-back reports foreign control and keeps the file,
    // so the fan stays on record as not yet returned.
    f.smc.setValue("F0md", QByteArray(1, 3));
    EXPECT_EQ(f.hardware.restoreAutomatic().error(), Failure::foreignControl);
    EXPECT_TRUE(QFile::exists(f.folder + "/fan-owned"));
}

TEST(FanHardwareHwmon, ClaimsRecordTheOriginalModeAndTheHandBackRestoresIt) {
    // The claims below write into this tree, so each test works on its own copy of the fixture.
    const QString root = talvorn::testing::copyQuorvelFixture("laptop", talvorn::testing::temporaryFolder());
    const QString folder = stateFolder();
    const QString chip = root + "/sys/class/hwmon/hwmon3/";
    FanHardwareHwmon hardware(root, FanOwnershipJournal(StateFolder(folder, ::geteuid()), "fan-owned", 4096),
                              [] { return true; }, [] { return 5.0; });
    auto snapshot = hardware.snapshot();
    ASSERT_TRUE(snapshot.has_value());
    ASSERT_EQ(snapshot->fans.size(), 2);
    EXPECT_EQ(snapshot->fans[0].minimum, 1000);
    EXPECT_EQ(snapshot->fans[1].minimum, 750) << "no fan1_min: a quarter of the maximum";
    EXPECT_EQ(snapshot->temperatures.size(), 2u);
    // Fans count from 0 and sysfs files from 1: fan 0 is pwm1 and fan1_target on hwmon3. Fan 1
    // sits on another chip, hwmon4, where its file is pwm1 again.
    ASSERT_TRUE(hardware.claim({0, 1}));
    EXPECT_EQ(readFile(chip + "pwm1_enable"), "1");
    ASSERT_TRUE(hardware.setTarget(3000, 0));
    EXPECT_EQ(readFile(chip + "fan1_target"), "3000");
    // This fan is driven by PWM alone, so the requested speed is approached by adjusting pwm1.
    // That is why the check below sets a lower bound and not an exact value.
    ASSERT_TRUE(hardware.setTarget(2000, 1));
    snapshot = hardware.snapshot();
    EXPECT_EQ(snapshot->fans[1].target, 2000) << "a PWM-only fan shows the steered request";
    EXPECT_GT(readFile(root + "/sys/class/hwmon/hwmon4/pwm1").toInt(), 80) << "steered up toward 2000 rpm";
    ASSERT_TRUE(hardware.restoreAutomatic());
    EXPECT_EQ(readFile(chip + "pwm1_enable"), "2");
    // The two chips began in different modes, 2 and 5. Writing a fixed 2 to both would change the
    // second fan's own setting, so the original is kept for each fan.
    EXPECT_EQ(readFile(root + "/sys/class/hwmon/hwmon4/pwm1_enable"), "5");
    EXPECT_FALSE(QFile::exists(folder + "/fan-owned"));
}

TEST(FanHardwareHwmon, ACriticalTemperatureReturnsTheFansAtOnce) {
    const QString root = talvorn::testing::copyQuorvelFixture("laptop", talvorn::testing::temporaryFolder());
    const QString folder = stateFolder();
    const QString chip = root + "/sys/class/hwmon/hwmon3/";
    FanHardwareHwmon hardware(root, FanOwnershipJournal(StateFolder(folder, ::geteuid()), "fan-owned", 4096),
                              [] { return true; }, [] { return 5.0; });
    ASSERT_TRUE(hardware.claim({0}));
    // hwmon gives temperatures in thousandths of a degree: 100000 is 100 degrees.
    writeFile(chip + "temp1_input", "100000\n");
    // A snapshot does more than read: at this temperature it fails and hands the fans back in the
    // same call, without waiting for the caller to restore them.
    EXPECT_FALSE(hardware.snapshot().has_value());
    EXPECT_EQ(readFile(chip + "pwm1_enable"), "2");
    EXPECT_FALSE(QFile::exists(folder + "/fan-owned"));
}

TEST(FanHardwareHwmon, AFanWhoseChipNameCannotBeJournalledIsNeverForced) {
    const QString root = talvorn::testing::copyQuorvelFixture("laptop", talvorn::testing::temporaryFolder());
    const QString folder = stateFolder();
    const QString chip = root + "/sys/class/hwmon/hwmon3/";
    // An out-of-tree driver's name with a space: written as it stands, its line would read back as five
    // fields and the fan could never be handed back.
    writeFile(chip + "name", "acme ec\n");
    FanHardwareHwmon hardware(root, FanOwnershipJournal(StateFolder(folder, ::geteuid()), "fan-owned", 4096),
                              [] { return true; }, [] { return 5.0; });
    // The claim fails and the fan keeps its mode, because a forced fan without a readable record
    // would stay forced.
    EXPECT_EQ(hardware.claim({0}).error(), Failure::unsupported);
    EXPECT_EQ(readFile(chip + "pwm1_enable"), "2");
    EXPECT_FALSE(QFile::exists(folder + "/fan-owned"));
    ASSERT_TRUE(hardware.claim({1})) << "the other chip's fan is claimed as before";
    ASSERT_TRUE(hardware.restoreAutomatic());
    EXPECT_EQ(readFile(root + "/sys/class/hwmon/hwmon4/pwm1_enable"), "5");
}

TEST(FanHardwareHwmon, JournalLinesReadBackOnlyAsTheHelperWritesThem) {
    using Entry = FanHardwareHwmon::JournalEntry;
    struct Case {
        const char* line;
        std::optional<Entry> entry;
    };
    const std::vector<Case> cases{
        {"hwmon3 thinkpad 1 2", Entry{"hwmon3", "thinkpad", 1, 2}},
        {"hwmon3 thinkpad 1 0", Entry{"hwmon3", "thinkpad", 1, 0}},
        {"hwmon3 thinkpad 1 1", std::nullopt}, // the forced mode is never written back
        {"hwmon3 thinkpad 1", std::nullopt},
        {"hwmon3 acme ec 1 2", std::nullopt},
        {"hwmon3 thinkpad one 2", std::nullopt},
        {"hwmon3 thinkpad 1 2.5", std::nullopt},
    };
    for (const Case& c : cases) {
        // Two optionals are compared, so an empty result matches an empty expectation and refusals
        // are checked by this same line.
        EXPECT_EQ(FanHardwareHwmon::parseJournalLine(c.line), c.entry) << c.line;
        if (c.entry) {
            // Writing the parsed entry must give back the same bytes, so reader and writer cannot
            // drift apart.
            EXPECT_EQ(FanHardwareHwmon::journalLine(*c.entry), QByteArray(c.line)) << c.line;
        }
    }
    // A space adds a field, five where the reader wants four; the newline below would break the
    // record into two lines.
    EXPECT_FALSE(FanHardwareHwmon::journalLine(Entry{"hwmon3", "acme ec", 1, 2}).has_value());
    EXPECT_FALSE(FanHardwareHwmon::journalLine(Entry{"hwmon3", "acme\nec", 1, 2}).has_value());
}
