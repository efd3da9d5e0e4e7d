/*
 * Checks the functions that read a typed launcher line as a colour, a port, a place's time or a
 * currency amount, and the answer rows built from such lines. The first tests run tables of
 * queries through one parser each, with an empty expectation for lines the parser must turn down.
 * The later ones pass a LauncherAnswerContext to launcherInstantAnswers and compare the ids,
 * titles and actions of the rows. Where exact times or money are compared, the test sets the
 * process-wide default locale first and puts the earlier one back at its end.
 */
#include "TALVORN/launcher/search/LauncherAnswerReaders.h"
#include "TALVORN/launcher/search/LauncherAnswers.h"
#include "platform/testing/FakeDefaults.h"

#include <QDateTime>
#include <QLocale>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace talvorn {

// Lets GoogleTest show the three forms in a failure message. It is found by argument-dependent
// lookup, which would not look into the unnamed namespace below, so it has to stay outside it.
void PrintTo(const ColourForms& forms, std::ostream* out) {
    *out << (forms.hex + u' ' + forms.rgb + u' ' + forms.hsl).toStdString();
}

namespace {

TEST(LauncherAnswerReadersTest, ColourCodesGiveTheirThreeForms) {
    struct Case {
        const char* query;
        std::optional<ColourForms> forms;
    };
    // For #0080ff the largest part is blue, so the hue is 60 × (4 + (0 − 128) / 255) ≈ 209.9,
    // shown as 210. For rgb(10.7, 20, 30) it is 60 × (4 + (10.7 − 20) / 19.3) ≈ 211.1; the
    // shortened 10 would give 210, so this row tells the two ways apart. An empty piece between
    // commas is skipped. "#0x1234" has six characters after the hash but must be refused, although
    // many number readers accept the 0x prefix.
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
    // Case and outer spaces do not matter, and a plus sign is let through. The range is 1 to
    // 65535, so 0 and 65536 give nothing, and neither does 99999999999, which does not fit into a
    // 32-bit int. A minus sign, a trailing letter, a space between digits or a number without a
    // prefix is refused; {} stands for no port.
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
    // The word "time" may stand before or after the place, but one without the other is no
    // question. Names of several words match zone ids written with underscores, as "ho chi minh"
    // does Asia/Ho_Chi_Minh, and "nyc" shows that a short form can lead to a zone whose id does
    // not contain it.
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
        // Rows without a zone end here, so the code below dereferences a result only where one is
        // expected, and the ASSERT stops the test if it is empty.
        if (!c.zone) {
            EXPECT_FALSE(zone) << c.query;
            continue;
        }
        ASSERT_TRUE(zone) << c.query;
        EXPECT_EQ(zone->id(), QByteArray(c.zone)) << c.query;
    }
}

TEST(LauncherAnswerReadersTest, ATimeIsDescribedWithItsWeekdayAndItsDistanceFromHere) {
    // A default-constructed QLocale takes the default of this moment, so it has to be made before
    // the first setDefault to be of use for the restore at the end.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // In January London stands at UTC, so the distance from here equals the zone's own offset:
    // Kolkata is 12:00 + 5:30 = 17:30, and half an hour is written as .5 h.
    const QDateTime at(QDate(2026, 1, 5), QTime(12, 0), QTimeZone::utc()); // a Monday, no summer time
    const QTimeZone here("Europe/London");

    auto [title, subtitle] = describeTimeZone(QTimeZone("Asia/Kolkata"), at, here);
    EXPECT_EQ(title, QStringLiteral("17:30 in Kolkata"));
    EXPECT_EQ(subtitle, QStringLiteral("Monday · +5.5 h from here"));

    std::tie(title, subtitle) = describeTimeZone(QTimeZone("America/Chicago"), at, here);
    EXPECT_EQ(title, QStringLiteral("06:00 in Chicago"));
    // Hours behind are written with the true minus sign U+2212, not the keyboard hyphen; a
    // comparison with "-6 h" would fail.
    EXPECT_EQ(subtitle, QStringLiteral("Monday · \u22126 h from here"));

    // January is summer in Auckland, which puts it 13 hours ahead: noon on Monday becomes 01:00 on
    // Tuesday, so the weekday must come from the zone's own date.
    std::tie(title, subtitle) = describeTimeZone(QTimeZone("Pacific/Auckland"), at, here);
    EXPECT_EQ(title, QStringLiteral("01:00 in Auckland"));
    EXPECT_EQ(subtitle, QStringLiteral("Tuesday · +13 h from here"));

    // A difference of zero gets words of its own instead of "+0 h".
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

TEST(LauncherAnswerReadersTest, CurrencyQueriesNameAnAmountAndTwoCurrencies) {
    struct Case {
        const char* query;
        // The user's own currency, which becomes the target when the query names only one.
        const char* local;
        std::optional<CurrencyQuery> read;
    };
    // A comma works as the decimal mark, so "1,5" is 1.5. With one currency named, the target is
    // the local one; if that is the same as the source, euros go to USD and dollars to EUR. Codes,
    // signs and the Czech words lead to the same three-letter codes. The refused lines name one
    // currency twice, use an unknown code, or have an amount that is malformed, negative or
    // absent.
    const Case cases[] = {
        {"100 usd to eur", "CZK", CurrencyQuery{100, "USD", "EUR"}},
        {"100 usd eur", "CZK", CurrencyQuery{100, "USD", "EUR"}},
        {"100usd in eur", "CZK", CurrencyQuery{100, "USD", "EUR"}},
        {"100 $ = €", "CZK", CurrencyQuery{100, "USD", "EUR"}},
        {"100 kč na eura", "EUR", CurrencyQuery{100, "CZK", "EUR"}},
        {"1,5 eur", "CZK", CurrencyQuery{1.5, "EUR", "CZK"}},
        {"1,5 eur", "EUR", CurrencyQuery{1.5, "EUR", "USD"}},
        {"3 usd", "USD", CurrencyQuery{3, "USD", "EUR"}},
        {"100 usd to usd", "CZK", std::nullopt},
        {"100 xyz to eur", "CZK", std::nullopt},
        {"1.2.3 usd", "CZK", std::nullopt},
        {"-5 usd", "CZK", std::nullopt},
        {"usd", "CZK", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto read = parseCurrencyQuery(QString::fromUtf8(c.query), QString::fromLatin1(c.local));
        EXPECT_EQ(read.has_value(), c.read.has_value()) << c.query;
        // A mismatch in presence was reported just above; this keeps an empty optional from being
        // dereferenced, and the loop goes on to the next row.
        if (read && c.read) {
            EXPECT_EQ(*read, *c.read) << c.query;
        }
    }
    // Only the leading number is copied, without its unit, and a grouping comma stays in it. Text
    // that does not begin with a number is copied whole.
    EXPECT_EQ(answerCopyText(QStringLiteral("1.60934 km")), QStringLiteral("1.60934"));
    EXPECT_EQ(answerCopyText(QStringLiteral("1,234.5")), QStringLiteral("1,234.5"));
    EXPECT_EQ(answerCopyText(QStringLiteral("Getting today's rates")), QStringLiteral("Getting today's rates"));
}

TEST(LauncherAnswerReadersTest, TheCurrencyAnswerConvertsWithTheDaysRatesOrWaitsForThem) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString key = QString::fromLatin1(LauncherRates::defaultsKey);
    const double fetched = static_cast<double>(QDateTime::currentSecsSinceEpoch());
    // Builds stored defaults with each rate given per one euro, hence EUR at 1.0. The dollar's
    // rate is a parameter so that a case below can set it to 0.
    const auto storedRates = [&](double usd) {
        QVariantMap rates{{"EUR", 1.0}, {"USD", usd}, {"CZK", 25.0}, {"GBP", 0.85}, {"JPY", 160.0}, {"CHF", 0.95}};
        return std::make_shared<platform::FakeDefaults>(
            QVariantMap{{key, QVariantMap{{"rates", rates}, {"date", "2026-12-24"}, {"fetched", fetched}}}});
    };
    LauncherPreferences preferences;
    int refreshes = 0;
    // Returns the first row, or a blank one when nothing answers, so a caller can compare fields
    // without checking for an empty list. Each call of the refresh callback is counted in
    // refreshes.
    const auto answer = [&](const LauncherRates& rates, const char* query) {
        const QString text = QString::fromUtf8(query);
        const QList<LauncherResult> rows = launcherInstantAnswers(LauncherAnswerContext{text, preferences, &rates, [&] { ++refreshes; }, false, false, false, false});
        return rows.isEmpty() ? LauncherResult{} : rows.first();
    };

    const LauncherRates day(storedRates(2.0), QUrl());
    // The amount goes through the euro: 100 / 2.0 = 50 EUR, then 50 × 25.0 = 1250 CZK.
    LauncherResult row = answer(day, "100 usd to czk");
    EXPECT_EQ(row.id, QStringLiteral("money"));
    EXPECT_EQ(row.title, formatMoney(QStringLiteral("CZK"), 1250));
    EXPECT_TRUE(row.title.contains(QStringLiteral("1,250.00"))) << row.title.toStdString();
    EXPECT_EQ(row.subtitle, formatMoney(QStringLiteral("USD"), 100) + QStringLiteral(" · European Central Bank, 2026-12-24"));
    ASSERT_EQ(row.actions.size(), 2);
    EXPECT_EQ(row.actions[0], LauncherAction{LauncherAction::Copy{answerCopyText(row.title)}});
    EXPECT_EQ(refreshes, 1) << "every answer asks for fresher rates; the rates decide whether to fetch";
    // An amount this small keeps four decimals, where two would cut it to 0.12; the 1,250.00 above
    // shows the usual two.
    EXPECT_TRUE(formatMoney(QStringLiteral("USD"), 0.1234).contains(QStringLiteral("0.1234")));

    // A missing code or a source rate of 0 waits for the rates: nothing is divided by zero.
    row = answer(day, "100 usd to sek");
    EXPECT_EQ(row.title, QStringLiteral("Getting today's exchange rates…"));
    EXPECT_EQ(row.subtitle, QStringLiteral("USD → SEK"));
    EXPECT_TRUE(row.actions.isEmpty());
    const LauncherRates broken(storedRates(0.0), QUrl());
    EXPECT_EQ(answer(broken, "100 usd to czk").title, QStringLiteral("Getting today's exchange rates…"));

    // The calculator switch guards the currency answer too.
    preferences.calculator = false;
    // Holds whether another provider takes the line or none does, because an empty list turns into
    // a blank row whose id is not "money" either.
    EXPECT_NE(answer(day, "100 usd to czk").id, QStringLiteral("money"));
    QLocale::setDefault(previous);
}

TEST(LauncherAnswerReadersTest, AnswersComeInTheirFixedOrderWithTheirActions) {
    const LauncherPreferences preferences;
    // The rates pointer is null and the refresh callback empty, so the lines asked here have to be
    // answered without either.
    const auto answers = [&](const char* query) {
        const QString text = QString::fromUtf8(query);
        return launcherInstantAnswers(LauncherAnswerContext{text, preferences, nullptr, {}, false, false, false, false});
    };

    auto rows = answers("#fff");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].id, QStringLiteral("color"));
    EXPECT_EQ(rows[0].subtitle, QStringLiteral("rgb(255, 255, 255) · hsl(0, 0%, 100%)"));
    EXPECT_EQ(rows[0].icon, (LauncherResult::Icon{LauncherResult::Icon::Kind::color, QStringLiteral("#FFFFFF")}));
    // Each copy is named by what it copies, so the three read apart in the actions list.
    QStringList titles, texts;
    // std::get throws when an action holds something other than a Copy, so the loop also proves
    // that each action of the row copies text.
    for (const LauncherAction& action : rows[0].actions) {
        titles.append(action.title());
        texts.append(std::get<LauncherAction::Copy>(action.value).text);
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Copy HEX"), QStringLiteral("Copy rgb()"), QStringLiteral("Copy hsl()")}));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("#FFFFFF"), QStringLiteral("rgb(255, 255, 255)"), QStringLiteral("hsl(0, 0%, 100%)")}));

    rows = answers(":3000");
    ASSERT_EQ(rows.size(), 1);
    // The port is part of the id, so rows for different ports have different ids.
    EXPECT_EQ(rows[0].id, QStringLiteral("port.3000"));
    EXPECT_EQ(rows[0].title, QStringLiteral("Open localhost:3000"));
    EXPECT_EQ(rows[0].score, 1900);
    EXPECT_EQ(rows[0].actions,
              (QList<LauncherAction>{LauncherAction{LauncherAction::Open{QUrl(QStringLiteral("http://localhost:3000"))}},
                                     LauncherAction{LauncherAction::Copy{QStringLiteral("localhost:3000")}}}));

    rows = answers("time in prague");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].id, QStringLiteral("clock.Europe/Prague"));
    // The start of the title is the current time, which changes from run to run, so only its end
    // can be compared.
    EXPECT_TRUE(rows[0].title.endsWith(QStringLiteral(" in Prague"))) << rows[0].title.toStdString();
    EXPECT_EQ(rows[0].actions, (QList<LauncherAction>{LauncherAction{LauncherAction::Copy{rows[0].title}}}));

    // A quicklink only fills a template in: computed answers come first.
    rows = answers("g 2+3");
    ASSERT_FALSE(rows.isEmpty());
    // However many computed answers come before it, the quicklink has to be the last row, in line
    // with its place at the end of the provider list below.
    EXPECT_EQ(rows.last().kind, QStringLiteral("Quicklink"));
    // The lambda is called on the spot so that names can be const. A provider that is added,
    // renamed or moved needs the same change in the expected list.
    const QStringList names = [] {
        QStringList list;
        for (const LauncherAnswerProvider& provider : launcherAnswerProviders())
            list.append(QString::fromUtf8(provider.name));
        return list;
    }();
    EXPECT_EQ(names, (QStringList{"calculator", "currency", "time", "colour", "note", "timer", "todo", "port", "quicklink"}));
}

} // namespace
} // namespace talvorn

namespace talvorn::testing {
namespace {

// The desk tools' rows: offered only while the tool can take the line, each carrying the line to it.
TEST(LauncherAnswerReadersTest, NoteTodoAndTimerLinesAreAnsweredOnlyWhileTheirToolTakesThem) {
    const LauncherPreferences preferences;
    const auto answers = [&](const char* query, bool on, bool running = false) {
        const QString text = QString::fromUtf8(query);
        return launcherInstantAnswers(LauncherAnswerContext{text, preferences, nullptr, {}, on, on, on, running});
    };
    for (const char* query : {"note buy milk", "todo call Anna tomorrow", "timer 10"})
        EXPECT_TRUE(answers(query, false).isEmpty()) << query << ": a tool that is off is offered nothing";

    auto rows = answers("note buy milk", true);
    ASSERT_EQ(rows.size(), 1);
    // The action carries the rest of the line without the leading word "note", ready to be stored.
    EXPECT_EQ(rows[0].actions.first(), LauncherAction{LauncherAction::AddNote{QStringLiteral("buy milk")}});

    rows = answers("todo call Anna", true);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].actions.first(), LauncherAction{LauncherAction::AddTodo{QStringLiteral("call Anna")}});

    rows = answers("timer 10", true);
    ASSERT_FALSE(rows.isEmpty());
    // A bare number counts as minutes while Countdown holds seconds: 10 × 60 = 600.
    EXPECT_EQ(rows[0].actions.first(),
              LauncherAction{LauncherAction::Timer{TimerCommand{TimerCommand::Countdown{600}}}});
    // With a timer running, "stop" ends it.
    rows = answers("stop", true, true);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows[0].actions.first(), LauncherAction{LauncherAction::Timer{TimerCommand{TimerCommand::Stop{}}}});
    // All three tools are on here, so the empty result comes from the wording of the line and not
    // from a switch.
    EXPECT_TRUE(answers("buy milk", true).isEmpty()) << "a line naming no tool is not taken";
}

} // namespace
} // namespace talvorn::testing
