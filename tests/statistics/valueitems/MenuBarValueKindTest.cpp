/*
 * Pins down what is fixed about the menu bar value kinds: the raw text they decode from, their
 * order, tints, symbols and titles, and which of them need sampling or are offered. The checks
 * call free functions on the enum and share no state, so the tests can run in whatever order.
 */
#include "TALVORN/statistics/valueitems/MenuBarValueKind.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(MenuBarValueKindTest, RawValuesDecodeExactlyAndListAllFifteenInOrder) {
    EXPECT_EQ(menuBarValueKind(QStringLiteral("cpu")), MenuBarValueKind::cpu);
    EXPECT_EQ(menuBarValueKind(QStringLiteral("keepAwake")), MenuBarValueKind::keepAwake);
    EXPECT_FALSE(menuBarValueKind(QStringLiteral("CPU")).has_value());
    // Decoding is exact and case-sensitive, and text that matches no kind gives an empty optional
    // instead of a default kind.
    EXPECT_FALSE(menuBarValueKind(QString()).has_value());
    // Fatal on a mismatch, because first() and last() below need a list that is not empty.
    ASSERT_EQ(allMenuBarValueKinds().size(), 15);
    EXPECT_EQ(allMenuBarValueKinds().first(), MenuBarValueKind::cpu);
    EXPECT_EQ(allMenuBarValueKinds().last(), MenuBarValueKind::timer);
    for (const MenuBarValueKind kind : allMenuBarValueKinds())
        EXPECT_EQ(menuBarValueKind(rawValue(kind)), kind);
}

TEST(MenuBarValueKindTest, SharedTintsPanelsAndSamplingFollowTheKinds) {
    EXPECT_TRUE(needsSystemSampling(MenuBarValueKind::power));
    EXPECT_TRUE(needsSystemSampling(MenuBarValueKind::thermal));
    EXPECT_FALSE(needsSystemSampling(MenuBarValueKind::battery));
    EXPECT_EQ(tint(MenuBarValueKind::storage), tint(MenuBarValueKind::disk));
    EXPECT_EQ(symbol(MenuBarValueKind::storage), QStringLiteral("externaldrive"));
    EXPECT_EQ(panelSymbol(MenuBarValueKind::storage), QStringLiteral("internaldrive"));
    EXPECT_EQ(panelSymbol(MenuBarValueKind::gpu), QStringLiteral("cpu.fill"));
    EXPECT_EQ(title(MenuBarValueKind::todo), QStringLiteral("To-Do due today"));
}

TEST(MenuBarValueKindTest, OnlyKindsWhoseItemWorksAreOffered) {
    // Their tools are not in this build: offering them would add switches that show nothing.
    EXPECT_FALSE(isOffered(MenuBarValueKind::microphone));
    // Walking the full list in its order makes the comparison below check the sequence as well as
    // the membership. A newly offered kind that is not sampled has to be named in this condition.
    QList<MenuBarValueKind> fed;
    for (const MenuBarValueKind kind : allMenuBarValueKinds()) {
        if (needsSystemSampling(kind) || kind == MenuBarValueKind::battery || kind == MenuBarValueKind::aiUsage ||
            kind == MenuBarValueKind::keepAwake || kind == MenuBarValueKind::todo || kind == MenuBarValueKind::timer)
            fed.append(kind);
    }
    EXPECT_EQ(offeredMenuBarValueKinds(), fed)
        << "the sampler's nine kinds, the battery, the AI usage meter, keep awake, the to-do list and the timer, in "
           "their order";
}

} // namespace
} // namespace talvorn
