#include "TALVORN/launcher/search/LauncherAnswerReaders.h"
#include "TALVORN/launcher/search/LauncherAnswers.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace talvorn {

void PrintTo(const ColourForms& forms, std::ostream* out) {
    *out << (forms.hex + u' ' + forms.rgb + u' ' + forms.hsl).toStdString();
}

namespace {

TEST(LauncherAnswerReadersTest, ColourCodesGiveTheirThreeForms) {
    struct Case {
        const char* query;
        std::optional<ColourForms> forms;
    };
    const Case cases[] = {
        {"#fff", ColourForms{"#FFFFFF", "rgb(255, 255, 255)", "hsl(0, 0%, 100%)"}},
        {" #FF0000\t", ColourForms{"#FF0000", "rgb(255, 0, 0)", "hsl(0, 100%, 50%)"}},
        {"#0080ff", ColourForms{"#0080FF", "rgb(0, 128, 255)", "hsl(210, 100%, 50%)"}},
        // The integers drop the fraction; hsl is worked from the value as typed.
        {"rgb(10.7, 20, 30)", ColourForms{"#0A141E", "rgb(10, 20, 30)", "hsl(211, 47%, 8%)"}},
        {"rgb(0,,255, 0)", ColourForms{"#00FF00", "rgb(0, 255, 0)", "hsl(120, 100%, 50%)"}},
        {"#12", std::nullopt},
        {"#12345", std::nullopt},
        {"#ggg", std::nullopt},
        {"#0x1234", std::nullopt},
        {"rgb(256, 0, 0)", std::nullopt},
        {"rgb(-1, 0, 0)", std::nullopt},
        {"rgb(1, 2)", std::nullopt},
        {"rgb(1, 2, 3", std::nullopt},
        {"red", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseColourQuery(QString::fromUtf8(c.query)), c.forms) << c.query;
}

TEST(LauncherAnswerReadersTest, PortsAreReadOnlyAfterTheirThreePrefixesAndInRange) {
    struct Case {
        const char* query;
        std::optional<int> port;
    };
    const Case cases[] = {
        {"port 8080", 8080}, {"localhost:8080", 8080}, {":8080", 8080}, {"  Port  443 ", 443}, {":+22", 22},
        {":65535", 65535},   {"port 0", {}},           {":65536", {}},  {"localhost:80a", {}}, {":-5", {}},
        {"8080", {}},        {":", {}},                {": 99999999999", {}}, {":8 0", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsePortQuery(QString::fromUtf8(c.query)), c.port) << c.query;
}

TEST(LauncherAnswerReadersTest, PlacesAreFoundOnlyWhenTheQueryAsksForTheTime) {
    struct Case {
        const char* query;
        const char* zone; // nullptr: not a time question
    };
    const Case cases[] = {
        {"time in prague", "Europe/Prague"},
        {"Prague time", "Europe/Prague"},
        {"time nyc", "America/New_York"},
        {"what time is it in los angeles", "America/Los_Angeles"},
        {"ho chi minh time", "Asia/Ho_Chi_Minh"},
        {"time in tokyo", "Asia/Tokyo"},
        {"time at utc", "UTC"},
        {"prague", nullptr},
        {"time in atlantis", nullptr},
        {"time", nullptr},
        {"time x", nullptr},
    };
    for (const Case& c : cases) {
        const auto zone = parseTimeZoneQuery(QString::fromUtf8(c.query));
        if (!c.zone) {
            EXPECT_FALSE(zone) << c.query;
            continue;
        }
        ASSERT_TRUE(zone) << c.query;
        EXPECT_EQ(zone->id(), QByteArray(c.zone)) << c.query;
    }
}

TEST(LauncherAnswerReadersTest, ATimeIsDescribedWithItsWeekdayAndItsDistanceFromHere) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const QDateTime at(QDate(2026, 1, 5), QTime(12, 0), QTimeZone::utc()); // a Monday, no summer time
    const QTimeZone here("Europe/London");

    auto [title, subtitle] = describeTimeZone(QTimeZone("Asia/Kolkata"), at, here);
    EXPECT_EQ(title, QStringLiteral("17:30 in Kolkata"));
    EXPECT_EQ(subtitle, QStringLiteral("Monday · +5.5 h from here"));

    std::tie(title, subtitle) = describeTimeZone(QTimeZone("America/Chicago"), at, here);
    EXPECT_EQ(title, QStringLiteral("06:00 in Chicago"));
    EXPECT_EQ(subtitle, QStringLiteral("Monday · \u22126 h from here"));

    std::tie(title, subtitle) = describeTimeZone(QTimeZone("Pacific/Auckland"), at, here);
    EXPECT_EQ(title, QStringLiteral("01:00 in Auckland"));
    EXPECT_EQ(subtitle, QStringLiteral("Tuesday · +13 h from here"));

    std::tie(title, subtitle) = describeTimeZone(QTimeZone::utc(), at, here);
    EXPECT_EQ(subtitle, QStringLiteral("Monday · same time as here"));

    // Hours and minutes only, even where the locale's short form carries seconds; 12-hour locales keep
    // their clock.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(describeTimeZone(QTimeZone("Asia/Kolkata"), at, here).first, QStringLiteral("17:30 in Kolkata"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // (The space before PM differs between locale-data versions.)
    title = describeTimeZone(QTimeZone("Asia/Kolkata"), at, here).first;
    EXPECT_TRUE(title.startsWith(QStringLiteral("5:30")) && title.endsWith(QStringLiteral("PM in Kolkata")))
        << title.toStdString();
    QLocale::setDefault(previous);
}

TEST(LauncherAnswerReadersTest, AnswersComeInTheirFixedOrderWithTheirActions) {
    const LauncherPreferences preferences;
    const auto answers = [&](const char* query) {
        const QString text = QString::fromUtf8(query);
        return launcherInstantAnswers(LauncherAnswerContext{text, preferences});
    };

    auto rows = answers("#fff");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].id, QStringLiteral("color"));
    EXPECT_EQ(rows[0].subtitle, QStringLiteral("rgb(255, 255, 255) · hsl(0, 0%, 100%)"));
    EXPECT_EQ(rows[0].icon, (LauncherResult::Icon{LauncherResult::Icon::Kind::color, QStringLiteral("#FFFFFF")}));
    EXPECT_EQ(rows[0].actions,
              (QList<LauncherAction>{LauncherAction{LauncherAction::Copy{QStringLiteral("#FFFFFF")}},
                                     LauncherAction{LauncherAction::Copy{QStringLiteral("rgb(255, 255, 255)")}},
                                     LauncherAction{LauncherAction::Copy{QStringLiteral("hsl(0, 0%, 100%)")}}}));

    rows = answers(":3000");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].id, QStringLiteral("port.3000"));
    EXPECT_EQ(rows[0].title, QStringLiteral("Open localhost:3000"));
    EXPECT_EQ(rows[0].score, 1900);
    EXPECT_EQ(rows[0].actions,
              (QList<LauncherAction>{LauncherAction{LauncherAction::Open{QUrl(QStringLiteral("http://localhost:3000"))}},
                                     LauncherAction{LauncherAction::Copy{QStringLiteral("localhost:3000")}}}));

    rows = answers("time in prague");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].id, QStringLiteral("clock.Europe/Prague"));
    EXPECT_TRUE(rows[0].title.endsWith(QStringLiteral(" in Prague"))) << rows[0].title.toStdString();
    EXPECT_EQ(rows[0].actions, (QList<LauncherAction>{LauncherAction{LauncherAction::Copy{rows[0].title}}}));

    // A quicklink only fills a template in: computed answers come first.
    rows = answers("g 2+3");
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.last().kind, QStringLiteral("Quicklink"));
    const QStringList names = [] {
        QStringList list;
        for (const LauncherAnswerProvider& provider : launcherAnswerProviders())
            list.append(QString::fromUtf8(provider.name));
        return list;
    }();
    EXPECT_EQ(names, (QStringList{"calculator", "time", "colour", "port", "quicklink"}));
}

} // namespace
} // namespace talvorn
