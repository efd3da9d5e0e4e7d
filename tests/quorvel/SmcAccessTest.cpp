/*
 * Checks how key names are coded, how raw values are converted, and how a machine's charge keys
 * are recognised. The coding and conversion tests work on plain bytes and need no controller. The
 * others define keys on a fresh simulated controller and then open or probe it, so the size and
 * attribute byte given to a key decide the result.
 */
#include "Quorvel/SmcAccess.h"
#include "Quorvel/simulated/SimulatedSmc.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

struct Smc {
    // Declared before smc, whose lambda reads it through this; a copied fixture would go on
    // reading the first one's clock.
    double clock = 0;
    SimulatedSmc smc{SimulatedSmc::Machine{SimulatedSmc::ChargeScheme::none, 0}, [this] { return clock; },
                     [] { return QDateTime::currentDateTimeUtc(); }};
};

} // namespace

TEST(SmcAccess, KeyCodeIsStoredLittleEndianWithTheFirstCharacterHighest) {
    EXPECT_EQ(SmcKeyData::fourCharacterCode("FNum"), 0x464E756Du);
    const SmcKeyData record = SmcKeyData::request(0x464E756D, 9, 0);
    EXPECT_EQ(record.bytes[0], 0x6D);
    EXPECT_EQ(record.bytes[3], 0x46);
    EXPECT_FALSE(SmcKeyData::fourCharacterCode("FNu").has_value());
    EXPECT_FALSE(SmcKeyData::fourCharacterCode("FNü!").has_value()); // five bytes in UTF-8
}

TEST(SmcAccess, DecodesAndEncodesTheSupportedTypes) {
    // Little-endian: the bytes form 0x42C80000, which is 100.0 as an IEEE single.
    EXPECT_EQ(SmcAccess::decode(bytes({0x00, 0x00, 0xC8, 0x42}), "flt "), 100.0);
    EXPECT_FALSE(SmcAccess::decode(bytes({0x00, 0x00, 0x80, 0x7F}), "flt ").has_value());
    // Big-endian with two fraction bits: 0x1F40 is 8000, and 8000 / 4 = 2000.
    EXPECT_EQ(SmcAccess::decode(bytes({0x1F, 0x40}), "fpe2"), 2000.0);
    // Signed with eight fraction bits: 0xFF80 is -128, and -128 / 256 = -0.5.
    EXPECT_EQ(SmcAccess::decode(bytes({0xFF, 0x80}), "sp78"), -0.5);
    EXPECT_EQ(SmcAccess::decode(bytes({0x05, 0x07}), "ui8 "), 5.0);
    EXPECT_FALSE(SmcAccess::decode(bytes({1, 2, 3}), "ui16").has_value());
    EXPECT_FALSE(SmcAccess::decode(bytes({1, 2}), "hex_").has_value());
    EXPECT_EQ(SmcAccess::encode(2000, "fpe2", 2), bytes({0x1F, 0x40}));
    EXPECT_EQ(SmcAccess::encode(-5, "fpe2", 2), bytes({0x00, 0x00}));
    EXPECT_EQ(SmcAccess::encode(20000, "fpe2", 2), bytes({0xFF, 0xFF}));
    EXPECT_EQ(SmcAccess::encode(100, "flt ", 4), bytes({0x00, 0x00, 0xC8, 0x42}));
    EXPECT_FALSE(SmcAccess::encode(1, "ui16", 2).has_value());
    EXPECT_FALSE(SmcAccess::encode(1, "flt ", 2).has_value());
}

TEST(SmcAccess, KeyInformationRefusesMalformedSizesAndUnreadableKeys) {
    Smc s;
    auto connection = s.smc.open();
    // In the attribute byte 0x80 makes a key readable and 0x40 writable, so 0xC0 is both and 0x40
    // alone can't be read.
    s.smc.defineKey("ZERO", 0, "ui8 ", 0xC0, {});
    s.smc.defineKey("HUGE", 33, "ui8 ", 0xC0, {});
    s.smc.defineKey("WONL", 1, "ui8 ", 0x40, bytes({7}));
    s.smc.defineKey("TYPE", 1, "ui8 ", 0xC0, bytes({9}));
    EXPECT_FALSE(SmcAccess::keyInfo("ZERO", *connection).has_value());
    EXPECT_FALSE(SmcAccess::keyInfo("HUGE", *connection).has_value());
    EXPECT_EQ(SmcAccess::keyInfo("TYPE", *connection)->type, "ui8 ");
    EXPECT_FALSE(SmcAccess::readBytes("WONL", *connection).has_value());
    // Forgets the calls made above, so the empty list below speaks for the two refused calls
    // alone.
    s.smc.clearCalls();
    EXPECT_FALSE(SmcAccess::call("TYPE", SmcKeyData::writeBytes, 1, *connection).has_value());
    EXPECT_FALSE(SmcAccess::call("TYP", SmcKeyData::keyInformation, 0, *connection).has_value());
    EXPECT_TRUE(s.smc.calls().isEmpty()) << "refused calls never reach the controller";
}

TEST(SmcAccess, ProbeFindsTheChargeKeyScheme) {
    struct Case {
        std::function<void(SimulatedSmc&)> keys;
        SmcAccess::ChargeControlKeys scheme;
    };
    // CHTE is enough by itself if it can be read and written; otherwise CH0B and CH0C must both be
    // usable. 0x80 lacks the write bit, and so does 0xBF, which has the other seven bits set.
    const QList<Case> cases{
        {[](SimulatedSmc& smc) { smc.defineKey("CHTE", 4, "ui32", 0xD0, QByteArray(4, 0)); }, SmcAccess::ChargeControlKeys::chte},
        {[](SimulatedSmc& smc) {
             smc.defineKey("CHTE", 4, "ui32", 0x80, QByteArray(4, 0));
             smc.defineKey("CH0B", 1, "ui8 ", 0xC0, QByteArray(1, 0));
             smc.defineKey("CH0C", 1, "ui8 ", 0xC0, QByteArray(1, 0));
         },
         SmcAccess::ChargeControlKeys::ch0bAndCh0c},
        {[](SimulatedSmc& smc) { smc.defineKey("CH0B", 1, "ui8 ", 0xC0, QByteArray(1, 0)); }, SmcAccess::ChargeControlKeys::none},
        {[](SimulatedSmc& smc) {
             smc.defineKey("CH0B", 1, "ui8 ", 0xC0, QByteArray(1, 0));
             smc.defineKey("CH0C", 1, "ui8 ", 0xBF, QByteArray(1, 0));
         },
         SmcAccess::ChargeControlKeys::none},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        Smc s;
        cases[i].keys(s.smc);
        EXPECT_EQ(SmcAccess::probeControlKeys(s.smc), cases[i].scheme) << "case " << i;
    }
    Smc absent;
    absent.smc.setPresent(false);
    EXPECT_EQ(SmcAccess::probeControlKeys(absent.smc), SmcAccess::ChargeControlKeys::none);
}
