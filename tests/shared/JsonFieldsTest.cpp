#include "shared/JsonFields.h"

#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using talvorn::json::optionalInteger;

// A record's whole number says what is wrong with it: not a whole number, or one too large to keep
// (past 2^53 it no longer reads back as itself), and never the one for the other.
TEST(JsonFieldsTest, AWholeNumberTooLargeToKeepIsToldApartFromOneThatIsNoWholeNumber) {
    struct Row {
        const char* what;
        QJsonValue value;
        std::optional<qint64> read;
        QString error;
    };
    const QString notWhole = QStringLiteral("The field \u201cretentionDays\u201d is not a whole number.");
    const QString tooLarge = QStringLiteral("The field \u201cretentionDays\u201d is a whole number too large to keep.");
    const Row rows[] = {
        {"an ordinary count", 30, 30, {}},
        {"the largest kept", 9.0e15, qint64(9.0e15), {}},
        {"2^62", std::ldexp(1.0, 62), std::nullopt, tooLarge},
        {"minus 2^62", -std::ldexp(1.0, 62), std::nullopt, tooLarge},
        {"a fraction", 1.5, std::nullopt, notWhole},
        {"text", QStringLiteral("30"), std::nullopt, notWhole},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto read = optionalInteger(QJsonObject{{QStringLiteral("retentionDays"), row.value}},
                                          QStringLiteral("retentionDays"));
        if (row.error.isEmpty()) {
            ASSERT_TRUE(read.has_value()) << read.error().message.toStdString();
            EXPECT_EQ(*read, row.read);
        } else {
            ASSERT_FALSE(read.has_value());
            EXPECT_EQ(read.error().message, row.error);
        }
    }
}

} // namespace
