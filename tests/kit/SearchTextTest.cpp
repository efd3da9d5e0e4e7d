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

// The compatibility fold reads what the plain one keeps apart, and still drops accents and case.
TEST(SearchTextTest, CompatibilityFormsFoldToTheLettersTheyStandFor) {
    const struct {
        QString text;
        QString plain;
        QString compatible;
    } cases[] = {
        {QStringLiteral("\uFB01le"), QStringLiteral("\uFB01le"), QStringLiteral("file")}, // the "fi" ligature
        {QStringLiteral("\uFF11\uFF19\uFF12\uFF10"), QStringLiteral("\uFF11\uFF19\uFF12\uFF10"), QStringLiteral("1920")},
        {QStringLiteral("m\u00B2"), QStringLiteral("m\u00B2"), QStringLiteral("m2")},
        {QStringLiteral("Résumé"), QStringLiteral("resume"), QStringLiteral("resume")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(searchFolded(c.text), c.plain) << c.text.toStdString();
        EXPECT_EQ(compatibilityFolded(c.text), c.compatible) << c.text.toStdString();
    }
}

} // namespace
} // namespace talvorn
