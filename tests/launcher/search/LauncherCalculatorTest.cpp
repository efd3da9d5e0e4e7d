/*
 * Feeds typed queries to calculatorAnswer and compares the pair it returns: first is the answer,
 * second the description of the calculation. An empty optional means the text is not answered. The
 * default locale is shared by the whole process, so the fixture swaps it before each test and puts
 * it back afterwards.
 */
#include "TALVORN/launcher/search/LauncherCalculator.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The answers are shown in the user's locale; these cases are written for one that groups with commas.
class LauncherCalculatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // QLocale() copies the current default, so it has to be taken before setDefault replaces
        // it.
        previous = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(previous); }
    QLocale previous;
};

TEST_F(LauncherCalculatorTest, AnswersTheTableOfQueries) {
    struct Case {
        const char* query;
        const char* value; // nullptr: no answer
        // Left null, the description is not compared.
        const char* description = nullptr;
    };
    // Powers group from the right, so 2^3^2 is 2^9 = 512, while a leading minus binds tighter and
    // -2^2 is 4. A comma is read as a decimal point even in this locale: 1,000+1 is 2. Spaces
    // between digits vanish, making 2 3+1 the sum 23+1.
    const Case cases[] = {
        {"2+3*4", "14", "2+3*4"},
        {"(2+3)*4", "20"},
        {"2^3^2", "512"},
        {"-2^2", "4"},
        {"2*-3", "-6"},
        {"10/4", "2.5"},
        {"1/3", "0.33333333"},
        {"1/0", nullptr},
        {"0/0", nullptr},
        {"200*15%", "30"},
        {"50%", nullptr},
        {"sqrt16", "4"},
        {"sqrt(16)", "4"},
        {"sqrt(-1)", nullptr},
        {"ln(e)", "1"},
        {"log(1000)", "3"},
        {"abs(-5)", "5"},
        {"abs-5", nullptr},
        {"sqrt16%", "0.04"},
        {"sin(pi)", "1.22465e-16"},
        {"1e3", nullptr},
        {"2pi+1", nullptr},
        {"sin pi", nullptr},
        {"2×3", "6"},
        {"6÷2", "3"},
        {"1,5+1", "2.5"},
        {"1,000+1", "2"},
        {"(1+2", nullptr},
        {"2)3", nullptr},
        {"2 3+1", "24"},
        {"1.2.3+1", nullptr},
        {".5+5.", "5.5"},
        {"  Sqrt(16) ", "4", "Sqrt(16)"},
        {"2+2=", nullptr},
        {"+", nullptr},
        {"15% of 80", "12", "15 % of 80"},
        {"1,5% of 200", "3", "1,5 % of 200"},
        {"10 km to mi", "6.21371192 mi", "10 km in mi"},
        {"10km to mi", "6.21371192 mi", "10 km in mi"},
        {"10 km → mi", "6.21371192 mi", "10 km in mi"},
        {"10 kg to m", nullptr},
        {"5 parsecs to m", nullptr},
        {"-40 c to f", "-40 f", "-40 c in f"},
        {"100 °c in k", "373.15 k", "100 °c in k"},
        {"12 in in cm", "30.48 cm", "12 in in cm"},
        {"1 gib to mb", "1,073.741824 mb"},
        {"10^17", "1e+17"},
        {"10^14", "100,000,000,000,000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const auto answer = calculatorAnswer(QString::fromUtf8(c.query));
        if (c.value == nullptr) {
            // The streamed text is evaluated only when the check fails, which is when there is an
            // answer to read.
            EXPECT_FALSE(answer.has_value()) << answer->first.toStdString();
            continue;
        }
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->first, QString::fromUtf8(c.value));
        if (c.description != nullptr) {
            EXPECT_EQ(answer->second, QString::fromUtf8(c.description));
        }
    }
}

TEST_F(LauncherCalculatorTest, LengthLimits) {
    EXPECT_FALSE(calculatorAnswer("7"));
    QString longSum = "1";
    // Each step adds two characters, so 199 characters hold 1 + 99 = 100 ones. One more step makes
    // 201, which is refused.
    while (longSum.size() < 199)
        longSum += "+1";
    ASSERT_EQ(longSum.size(), 199);
    EXPECT_EQ(calculatorAnswer(longSum)->first, "100");
    EXPECT_FALSE(calculatorAnswer(longSum + "+1"));
}

} // namespace
} // namespace talvorn
