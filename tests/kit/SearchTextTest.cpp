#include "TALVORN/kit/SearchText.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(SearchTextTest, AccentsAndCaseAreSetAsideButSpacingMarksStay) {
    const struct {
        QString text;
        QString folded;
    } cases[] = {
        {QStringLiteral("Café"), QStringLiteral("cafe")},
        {QStringLiteral("CAFE\u0301"), QStringLiteral("cafe")}, // already decomposed
        {QStringLiteral("ÅNGSTRÖM Ørsted"), QStringLiteral("angstrom ørsted")}, // Ø is a letter of its own
        // A Devanagari vowel sign is a spacing mark: "कि" and "क" are different words.
        {QStringLiteral("\u0915\u093F"), QStringLiteral("\u0915\u093F")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(searchFolded(c.text), c.folded) << c.text.toStdString();
}

} // namespace
} // namespace talvorn
