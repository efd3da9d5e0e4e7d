/*
 * Checks how a link dump becomes interface counters, first with hand-built messages and then with
 * the running kernel's own. The built dumps separate three outcomes: counters, possibly an empty
 * list, for a complete dump; no counters for a damaged or unended one; and no counters but an
 * interrupted mark when the table changed while it was dumped.
 */
#include "platform/sysstats/StatisticsParsers.h"
#include "platform/sysstats/StatisticsReadsLinux.h"
#include "tests/platform/sysstats/LinkDumpBytes.h"

#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

using Bytes = LinkDumpBytes;

// Absent counters give an empty list, so a comparison with expected names fails cleanly instead of
// reading an empty optional.
QStringList names(const std::optional<QList<NetworkCounter>>& counters) {
    QStringList result;
    for (const NetworkCounter& counter : counters.value_or(QList<NetworkCounter>()))
        result.append(counter.name);
    return result;
}

TEST(LinkDumpTest, KeepsInterfacesUpAndRunningButNotLoopbackInNaturalOrder) {
    // "down-ish" is up but not running and "eth9" is neither, so both are dropped, as "lo" is for
    // its loopback flag. The rest arrive as en10, en2, bridge0 and have to come out sorted, with 2
    // before 10.
    const QByteArray dump = Bytes::link(1, Bytes::upAndRunning | IFF_LOOPBACK, "lo", 10, 10) +
                            Bytes::link(2, Bytes::upAndRunning, "en10", 5'000'000'000ULL, 7) +
                            Bytes::link(3, IFF_UP, "down-ish", 1, 1) + Bytes::link(4, 0, "eth9", 1, 1) +
                            Bytes::link(5, Bytes::upAndRunning, "en2", 1, 2) +
                            Bytes::link(6, Bytes::upAndRunning, "bridge0", 3, 4) + Bytes::done();
    const auto parsed = StatisticsParsers::linkDump(dump);
    ASSERT_TRUE(parsed.counters);
    EXPECT_FALSE(parsed.interrupted);
    EXPECT_EQ(names(parsed.counters), (QStringList{"bridge0", "en2", "en10"}));
    const NetworkCounter& en10 = parsed.counters->at(2);
    // Beyond 32 bits: the 64-bit statistics are read, not the wrapping ones.
    EXPECT_EQ(en10.received, 5'000'000'000ULL);
    EXPECT_EQ(en10.sent, 7u);
    EXPECT_EQ(en10.index, 2u);
    // The builder divides bytes by 1000, so 5,000,000,000 bytes come with 5,000,000 packets.
    EXPECT_EQ(en10.packetsReceived, 5'000'000ULL);
    EXPECT_EQ(en10.receiveErrors, 1u);
    EXPECT_EQ(en10.sendErrors, 2u);
    EXPECT_EQ(en10.dropped, 3u);
    EXPECT_EQ(en10.id(), QStringLiteral("2:en10"));
}

TEST(LinkDumpTest, SameNameAtTwoIndexesIsTwoInterfaces) {
    // The id joins the index to the name, which keeps equal names apart as "4:en0" and "9:en0".
    const auto parsed =
        StatisticsParsers::linkDump(Bytes::link(4, Bytes::upAndRunning, "en0", 1, 1) +
                                    Bytes::link(9, Bytes::upAndRunning, "en0", 2, 2) + Bytes::done());
    ASSERT_TRUE(parsed.counters);
    ASSERT_EQ(parsed.counters->size(), 2);
    EXPECT_EQ(parsed.counters->at(0).id(), QStringLiteral("4:en0"));
    EXPECT_EQ(parsed.counters->at(1).id(), QStringLiteral("9:en0"));
}

TEST(LinkDumpTest, ABrokenOrUnfinishedDumpIsAbsentNotPartial) {
    const QByteArray good = Bytes::link(2, Bytes::upAndRunning, "eth0", 1, 1);
    const QByteArray complete = good + Bytes::link(3, Bytes::upAndRunning, "eth1", 1, 1) + Bytes::done();
    // The length is a message's first field, so writing where the first message ends replaces the
    // second one's length and leaves the first message sound.
    const auto withSecondLength = [&](quint32 length) {
        QByteArray bytes = complete;
        std::memcpy(bytes.data() + good.size(), &length, sizeof length);
        return bytes;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // Several cases begin with a sound message, so a parser that returned what it had gathered
    // before the damage would fail here.
    const Case cases[] = {
        {"last message cut short", good + Bytes::link(3, Bytes::upAndRunning, "eth1", 1, 1).chopped(9)},
        {"no end of dump", good},
        {"an error answer", good + Bytes::message(NLMSG_ERROR, 0, QByteArray(20, '\0'))},
        {"a length past the end",
         [&] {
             QByteArray bytes = complete;
             // On a little-endian machine these two bytes make the length 0x7FFF, or 32767, far
             // more than the buffer holds.
             bytes[0] = char(0xFF);
             bytes[1] = char(0x7F);
             return bytes;
         }()},
        {"too few bytes for a header", QByteArray(4, '\x04') + complete},
        // Past the first message, where a 32-bit sum of offset and length would wrap back inside.
        {"the second message's length at 2^32 - 1", withSecondLength(0xFFFFFFFFu)},
        {"the second message's length at 2^32 - 4", withSecondLength(0xFFFFFFFCu)},
        {"an attribute past its message",
         [&] {
             QByteArray bytes = complete;
             // The first attribute's length field, right after the header and the link record.
             const qsizetype at = qsizetype(NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(ifinfomsg)));
             // Little-endian again, this is 0x0FF0, or 4080 bytes, more than the whole message.
             // The message's own length stays right, so only a check on the attribute can catch
             // it.
             bytes[at] = char(0xF0);
             bytes[at + 1] = char(0x0F);
             return bytes;
         }()},
        {"an end with a failure status",
         good + Bytes::message(NLMSG_DONE, NLM_F_MULTI, QByteArray("\xfc\xff\xff\xff", 4))},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(StatisticsParsers::linkDump(c.bytes).counters) << c.what;
    // The undamaged bytes do parse, which ties the failures above to the damage and not to the
    // builder.
    EXPECT_EQ(names(StatisticsParsers::linkDump(complete).counters), (QStringList{"eth0", "eth1"}));
    // An empty table is a read that found nothing.
    const auto empty = StatisticsParsers::linkDump(Bytes::done());
    ASSERT_TRUE(empty.counters);
    EXPECT_TRUE(empty.counters->isEmpty());
}

TEST(LinkDumpTest, ADumpInterruptedByAChangeAsksAgain) {
    const auto parsed = StatisticsParsers::linkDump(
        Bytes::link(2, Bytes::upAndRunning, "eth0", 1, 1, NLM_F_MULTI | NLM_F_DUMP_INTR) + Bytes::done());
    // The mark is what tells a caller to ask again; a broken dump has no counters either.
    EXPECT_TRUE(parsed.interrupted);
    EXPECT_FALSE(parsed.counters);
}

TEST(LinkDumpTest, TheKernelsOwnDumpParses) {
    const auto dump = StatisticsReadsLinux::dumpLinks();
    if (!dump)
        GTEST_SKIP() << "No route netlink socket in this sandbox.";
    const auto parsed = StatisticsParsers::linkDump(*dump);
    // Interfaces may change while the kernel answers, so an interrupted dump is as good an outcome
    // as counters.
    ASSERT_TRUE(parsed.counters || parsed.interrupted);
    for (const NetworkCounter& counter : parsed.counters.value_or(QList<NetworkCounter>()))
        EXPECT_NE(counter.name, QStringLiteral("lo"));
}

} // namespace
} // namespace talvorn::platform
