#include "Quorvel/PeerVerifier.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// A line as the kernel writes it, with the process name the peer chose and start time `start`.
QByteArray statLine(const QByteArray& name, const QByteArray& start) {
    return "4242 (" + name + ") S 1 4242 4242 0 -1 4194560 100 0 0 0 5 3 0 0 20 0 4 0 " + start +
           " 123456 789 18446744073709551615 1 1 0 0 0 0 0 4096 0 0 0 0 17 3 0 0 0 0 0\n";
}

} // namespace

// The start time keeps a recycled pid from inheriting admission, so a name that imitates the rest of
// the line must not move it.
TEST(PeerVerifierTest, TheStartTimeIsReadAfterTheLastParenthesisWhateverNameThePeerChose) {
    const struct {
        const char* what;
        QByteArray line;
        std::optional<unsigned long long> start;
    } cases[] = {
        {"a plain name", statLine("TALVORN", "987654"), 987654},
        {"spaces and parentheses", statLine("a) (b c", "55"), 55},
        {"a new line", statLine("x\ny", "56"), 56},
        {"a name imitating the fields", statLine(") S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 0 0 0 0 1", "57"), 57},
        {"the largest value", statLine("x", "18446744073709551615"), 18446744073709551615ull},
        {"past the largest value", statLine("x", "18446744073709551616"), std::nullopt},
        {"a sign", statLine("x", "-5"), std::nullopt},
        {"no closing parenthesis", "4242 (TALVORN S 1 2 3", std::nullopt},
        {"cut after the name", "4242 (TALVORN)", std::nullopt},
        {"cut before the start time", "4242 (x) S 1 4242 4242 0 -1 4194560 100 0 0 0 5 3 0 0 20 0 4 0", std::nullopt},
        {"an empty line", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PeerVerifier::startTimeFromStat(c.line), c.start) << c.what;
}
