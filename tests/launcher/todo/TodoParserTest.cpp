/*
 * Checks how a typed line becomes a title, due date, time flag, repeat, priority, tags and list
 * name. Each parser is built with a fixed moment and the Berlin calendar, since words like
 * "tomorrow" mean nothing without a now. Tables of examples go through check() or a loop of their
 * own, and the rest call the parser directly. Much of the weight lies on what is refused, because
 * words that are not understood have to stay in the title where the user can see them.
 */
#include "TALVORN/launcher/todo/TodoParser.h"
#include "tests/launcher/todo/TodoTestTime.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::berlin;
using testing::berlinCalendar;

// One typed line and what it should give. Fields left out of a row are still compared, as no date,
// no time and no repeat, so a short row also states that nothing more was read.
struct Expect {
    const char* text;
    const char* title;
    std::optional<QDateTime> due = std::nullopt;
    bool hasTime = false;
    std::optional<TodoRepeat> repeats = std::nullopt;
};

// One parser serves all the cases, so no line may leave anything behind that changes the next. The
// checks are EXPECTs and print the text, so one run reports each case that fails.
void check(const QDateTime& now, const std::vector<Expect>& cases) {
    const TodoParser parser(now, berlinCalendar());
    for (const Expect& c : cases) {
        const TodoParser::Result r = parser.parse(QString::fromUtf8(c.text));
        EXPECT_EQ(r.title, QString::fromUtf8(c.title)) << c.text;
        EXPECT_EQ(r.due, c.due) << c.text << " gave " << (r.due ? r.due->toString(Qt::ISODate).toStdString() : "none");
        EXPECT_EQ(r.hasTime, c.hasTime) << c.text;
        EXPECT_EQ(r.repeats, c.repeats) << c.text;
    }
}

// Wednesday 12 March 2025, 14:00 in Berlin; the weekend is Saturday and Sunday.
const QDateTime wednesday = berlin(2025, 3, 12, 14);

// From Wednesday 14:00 a bare weekday is the next one after today, so "wednesday" gives the 19th.
// A time already gone moves to the next day: noon becomes the 13th. A bare "at 5" is taken as
// 17:00, while "at 8" becomes 8:00 tomorrow. A day and month already past go to the next year, as
// with 1 March 2026. "next friday" means the 21st, not the 14th.
TEST(TodoParserTest, DatesTimesAndRepeatsOfTheTypedLine) {
    // Words that were read leave the title, but if none would remain the whole line is kept, as
    // with "tomorrow" or "in 3 days". What is not understood stays put: "Count 5" has no "at", and
    // "in 0 days" and "in 1000 days" give no date. When two days are named, "Friday Tomorrow" goes
    // by the second. "tonight" alone is 20:00, and a stated time replaces that on either side of
    // the word.
    check(wednesday, {
        {"Buy milk", "Buy milk"},
        {"Pay rent friday", "Pay rent", berlin(2025, 3, 14)},
        {"Pay rent fri", "Pay rent", berlin(2025, 3, 14)},
        {"Pay rent on fri", "Pay rent", berlin(2025, 3, 14)},
        {"Call mom wednesday", "Call mom", berlin(2025, 3, 19)},
        {"Report by friday 5pm", "Report", berlin(2025, 3, 14, 17), true},
        {"Call at 5", "Call", berlin(2025, 3, 12, 17), true},
        {"Call at 8", "Call", berlin(2025, 3, 13, 8), true},
        {"lunch noon", "lunch", berlin(2025, 3, 13, 12), true},
        {"Dentist 12 oct 9:30am", "Dentist", berlin(2025, 10, 12, 9, 30), true},
        {"Dentist oct 12", "Dentist", berlin(2025, 10, 12)},
        {"Party mar 1", "Party", berlin(2026, 3, 1)},
        {"oct 32", "oct 32"},
        {"2025-3-14", "2025-3-14", berlin(2025, 3, 14)},
        {"25-03-14", "25-03-14"},
        {"Wake 7:45a.m. tomorrow", "Wake", berlin(2025, 3, 13, 7, 45), true},
        {"Late 12am tomorrow", "Late", berlin(2025, 3, 13, 0, 0), true},
        {"Sync 17:30", "Sync", berlin(2025, 3, 12, 17, 30), true},
        {"Count 5", "Count 5"},
        {"Standup every weekday at 9", "Standup", berlin(2025, 3, 13, 9), true, TodoRepeat::weekdays},
        {"Water plants every day", "Water plants", berlin(2025, 3, 12), false, TodoRepeat::daily},
        {"Gym every friday", "Gym", berlin(2025, 3, 14), false, TodoRepeat::weekly},
        {"Plan every weekdays", "Plan every weekdays"},
        {"Sweep every week.", "Sweep", berlin(2025, 3, 12), false, TodoRepeat::weekly},
        {"Review next week", "Review", berlin(2025, 3, 17)},
        {"Review next month", "Review", berlin(2025, 4, 1)},
        {"Review next friday", "Review", berlin(2025, 3, 21)},
        {"Stretch in 2 hours", "Stretch", berlin(2025, 3, 12, 16), true},
        {"in 3 days", "in 3 days", berlin(2025, 3, 15)},
        {"Rest in 0 days", "Rest in 0 days"},
        {"Rest in 1000 days", "Rest in 1000 days"},
        {"Meet John at", "Meet John"},
        {"tomorrow", "tomorrow", berlin(2025, 3, 13)},
        {"Call  mom", "Call mom"},
        {"Pay rent friday.", "Pay rent friday."},
        {"Friday Tomorrow", "Friday Tomorrow", berlin(2025, 3, 13)},
        {"Ship TODAY", "Ship", berlin(2025, 3, 12)},
        {"Film tonight 9pm", "Film", berlin(2025, 3, 12, 21), true},
        {"Film 9pm tonight", "Film", berlin(2025, 3, 12, 21), true},
        {"Film tonight", "Film", berlin(2025, 3, 12, 20), true},
    });
}

// Each example the page's hint under the field gives reads as the hint promises.
TEST(TodoParserTest, TheExamplesThePageShowsParseAsTheyPromise) {
    const TodoParser parser(wednesday, berlinCalendar());
    const TodoParser::Result tomorrow = parser.parse(QStringLiteral("Call Ana tomorrow"));
    EXPECT_EQ(tomorrow.title, QStringLiteral("Call Ana"));
    EXPECT_EQ(tomorrow.due, berlin(2025, 3, 13));
    // The time words are taken out wherever they stand, so the single letter left over is the
    // title in both orders.
    for (const char* text : {"i fri 5pm", "fri 5pm i"}) {
        const TodoParser::Result friday = parser.parse(QString::fromLatin1(text));
        EXPECT_EQ(friday.title, QStringLiteral("i")) << text;
        EXPECT_EQ(friday.due, berlin(2025, 3, 14, 17)) << text;
        EXPECT_TRUE(friday.hasTime) << text;
    }
    const TodoParser::Result hours = parser.parse(QStringLiteral("Stretch in 2 hours"));
    EXPECT_EQ(hours.title, QStringLiteral("Stretch"));
    EXPECT_EQ(hours.due, berlin(2025, 3, 12, 16));
    const TodoParser::Result october = parser.parse(QStringLiteral("Dentist 12 oct"));
    EXPECT_EQ(october.title, QStringLiteral("Dentist"));
    EXPECT_EQ(october.due, berlin(2025, 10, 12));
    for (const auto& [text, priority] : {std::pair{"Ship !", 1}, std::pair{"Ship !!", 2}, std::pair{"Ship !!!", 3}}) {
        EXPECT_EQ(parser.parse(QString::fromLatin1(text)).priority, priority) << text;
        EXPECT_EQ(parser.parse(QString::fromLatin1(text)).title, QStringLiteral("Ship")) << text;
    }
    // Tag, list and repeat are read from one line. The marks # and @ are stripped from the values,
    // and the repeat is found even though it comes after them.
    const TodoParser::Result filed = parser.parse(QStringLiteral("Plan trip #travel @Home every week"));
    EXPECT_EQ(filed.title, QStringLiteral("Plan trip"));
    EXPECT_EQ(filed.tags, QStringList{QStringLiteral("travel")});
    EXPECT_EQ(filed.listName, QStringLiteral("Home"));
    EXPECT_EQ(filed.repeats, TodoRepeat::weekly);
}

TEST(TodoParserTest, PrioritiesTagsAndListNames) {
    const TodoParser parser(wednesday, berlinCalendar());
    // Tags are put in lower case, so "#Q3-plan" becomes "q3-plan", while the list name keeps its
    // capital.
    const TodoParser::Result shipped = parser.parse(QStringLiteral("Ship it !!! #work #Q3-plan @Work"));
    EXPECT_EQ(shipped.title, "Ship it");
    EXPECT_EQ(shipped.priority, 3);
    EXPECT_EQ(shipped.tags, (QStringList{"work", "q3-plan"}));
    EXPECT_EQ(shipped.listName, "Work");

    // Three marks are the most that count. Four are not cut down to three: they give no priority
    // and stay in the title.
    const TodoParser::Result tooLoud = parser.parse(QStringLiteral("!!!! urgent"));
    EXPECT_EQ(tooLoud.priority, 0);
    EXPECT_EQ(tooLoud.title, "!!!! urgent");
    EXPECT_EQ(parser.parse(QStringLiteral("a ! b !!")).priority, 2) << "a later priority replaces an earlier one";

    // A mark with nothing after it is plain text, and so is a tag with a comma attached.
    const TodoParser::Result marks = parser.parse(QStringLiteral("Note # @ #work, done"));
    EXPECT_TRUE(marks.tags.isEmpty());
    EXPECT_FALSE(marks.listName);
    EXPECT_EQ(marks.title, "Note # @ #work, done");
    // A tag typed twice is kept twice; the parser does not merge them.
    EXPECT_EQ(parser.parse(QStringLiteral("x #a #a")).tags, (QStringList{"a", "a"}));
}

// A time inside the spring gap goes to the first one that exists, not an hour on: 2:30 and 2:15
// both become 3:00. For the second, the line is typed at 23:30 on 29 March, so 2:15 has passed,
// moves to the 30th and only there meets the gap.
TEST(TodoParserTest, WallTimesOverTheDaylightSavingChangesAndMonthEnds) {
    // Saturday 29 March: 02:30 on Sunday does not exist and moves to 03:00, the next time that does.
    check(berlin(2025, 3, 29, 14), {
        {"Call tomorrow 2:30am", "Call", berlin(2025, 3, 30, 3, 0), true},
        {"Call tomorrow 9am", "Call", berlin(2025, 3, 30, 9), true},
    });
    // Sunday 26 October: 02:30 happens twice, summer time first.
    const QDateTime firstHalfPast =
        QDateTime(QDate(2025, 10, 26), QTime(0, 30), QTimeZone::utc()); // 02:30 at UTC+2
    // QDateTime compares moments, not wall times, so a value in UTC can stand for the expected
    // one. The later 02:30, at UTC+1, would be 01:30 UTC and fail the comparison.
    check(berlin(2025, 10, 20, 14), {
        {"Call oct 26 2:30am", "Call", firstHalfPast, true},
    });
    // A month on from 31 January is the last day of February.
    check(berlin(2025, 1, 31, 10), {
        {"Pay in 1 month", "Pay", berlin(2025, 2, 28)},
        {"Pay in 2 weeks", "Pay", berlin(2025, 2, 14)},
    });
    // After 23:00 a time that has passed is tomorrow's, over the spring gap.
    check(berlin(2025, 3, 29, 23, 30), {
        {"Bins 2:15am", "Bins", berlin(2025, 3, 30, 3, 0), true},
    });
}

TEST(TodoParserTest, ADayTheMonthDoesNotHaveGivesNoDateAndNeverRollsOver) {
    // Each month's last day is a date and the day after it none, written both ways round; the words of
    // the day after stay in the title, whether the month has no such day or no month has.
    struct Month {
        const char* name;
        int number;
        int length;
    };
    // The lengths are those of 2025, a common year, so February has 28 days. They must match the
    // year the parser below is built with.
    const std::vector<Month> months = {{"jan", 1, 31}, {"feb", 2, 28}, {"mar", 3, 31}, {"apr", 4, 30},
                                       {"may", 5, 31}, {"jun", 6, 30}, {"jul", 7, 31}, {"aug", 8, 31},
                                       {"sep", 9, 30}, {"oct", 10, 31}, {"nov", 11, 30}, {"dec", 12, 31}};
    // 1 January 2025, so every day of the year is still to come.
    const TodoParser parser(berlin(2025, 1, 1, 9), berlinCalendar());
    for (const Month& m : months) {
        const QString name = QString::fromLatin1(m.name);
        const QString last = QString::number(m.length);
        const QString after = QString::number(m.length + 1);
        for (const QString& text : {last + u' ' + name, name + u' ' + last})
            EXPECT_EQ(parser.parse(QStringLiteral("renew passport ") + text).due, berlin(2025, m.number, m.length)) << text.toStdString();
        // For February these are "29 feb" and "feb 29"; neither may turn into 1 March.
        for (const QString& text : {after + u' ' + name, name + u' ' + after}) {
            const TodoParser::Result r = parser.parse(QStringLiteral("renew passport ") + text);
            // The message is only put together when the check fails, and then r.due does hold a
            // date, so it can be read without asking first.
            EXPECT_EQ(r.due, std::nullopt) << text.toStdString() << " gave " << r.due->toString(Qt::ISODate).toStdString();
            // The words of a day the month does not have stay, so the user sees what was not read.
            EXPECT_EQ(r.title, QStringLiteral("renew passport ") + text) << text.toStdString();
        }
        // The same day after the last in numbers, such as 2025-2-29. The month has no leading
        // zero, a form the parser does read for days that exist.
        const QString iso = QStringLiteral("2025-%1-%2").arg(m.number).arg(m.length + 1);
        EXPECT_EQ(parser.parse(QStringLiteral("renew ") + iso).due, std::nullopt) << iso.toStdString();
    }

    // 29 February in leap and common years, centuries included.
    struct Leap {
        QDateTime now;
        const char* text;
        std::optional<QDateTime> due;
    };
    // A day and month without a year give none in 2027, even when typed in March with 29 February
    // 2028 still ahead. A full date is judged by its own year and may lie in the past, as 2000
    // does. 2000 is a leap year because 400 divides it; 2100 is not.
    for (const Leap& c : {Leap{berlin(2028, 1, 10), "29 feb", berlin(2028, 2, 29)},
                          Leap{berlin(2027, 1, 10), "feb 29", std::nullopt},
                          Leap{berlin(2027, 3, 10), "29 feb", std::nullopt},
                          Leap{berlin(2025, 1, 10), "30 feb", std::nullopt},
                          Leap{berlin(2025, 1, 10), "2028-02-29", berlin(2028, 2, 29)},
                          Leap{berlin(2025, 1, 10), "2000-02-29", berlin(2000, 2, 29)},
                          Leap{berlin(2025, 1, 10), "2100-02-29", std::nullopt},
                          Leap{berlin(2025, 1, 10), "2027-02-29", std::nullopt},
                          Leap{berlin(2025, 1, 10), "2027-02-30", std::nullopt}}) {
        // The moment is fixed when a parser is built, so each case needs its own.
        const TodoParser::Result r = TodoParser(c.now, berlinCalendar()).parse(QStringLiteral("renew passport ") + QString::fromLatin1(c.text));
        EXPECT_EQ(r.due, c.due) << c.text << " gave " << (r.due ? r.due->toString(Qt::ISODate).toStdString() : "none");
    }

    // A refused date takes its time and repeat with it, and its words stay in the title; the tags,
    // list and priority are read as ever.
    struct Refused {
        const char* text;
        const char* title;
    };
    // The titles show the split: in the fourth line "feb 30 at 5" stays, while "#home !!" is taken
    // out as usual.
    for (const Refused& c : {Refused{"call bank 31 feb 9am", "call bank 31 feb 9am"},
                             Refused{"water plants 31 feb every week", "water plants 31 feb every week"},
                             Refused{"lunch 30 feb at noon", "lunch 30 feb at noon"},
                             Refused{"pay rent feb 30 at 5 #home !!", "pay rent feb 30 at 5"},
                             Refused{"file taxes 2027-02-30 10:00 @Work", "file taxes 2027-02-30 10:00"}}) {
        const TodoParser::Result r = TodoParser(berlin(2025, 1, 10), berlinCalendar()).parse(QString::fromLatin1(c.text));
        EXPECT_EQ(r.due, std::nullopt) << c.text << " gave " << (r.due ? r.due->toString(Qt::ISODate).toStdString() : "none");
        EXPECT_FALSE(r.hasTime) << c.text;
        EXPECT_EQ(r.repeats, std::nullopt) << c.text;
        EXPECT_EQ(r.title, QString::fromLatin1(c.title)) << c.text;
    }
    // Parsed once more because the table has no columns for tags and priority.
    const TodoParser::Result tagged = TodoParser(berlin(2025, 1, 10), berlinCalendar()).parse(QStringLiteral("pay rent feb 30 at 5 #home !!"));
    EXPECT_EQ(tagged.tags, QStringList{QStringLiteral("home")});
    EXPECT_EQ(tagged.priority, 2);
}

TEST(TodoParserTest, HelpersOfTheParser) {
    const TodoParser parser(wednesday, berlinCalendar());
    // Wednesday is 4 here, so the days count from Sunday as 1, unlike Qt's own numbering, where
    // Wednesday is 3. The flag decides whether today may be the answer: with true it is the 12th,
    // with false a week later.
    EXPECT_EQ(parser.nextWeekday(4, true), berlin(2025, 3, 12));
    EXPECT_EQ(parser.nextWeekday(4, false), berlin(2025, 3, 19));
    EXPECT_EQ(TodoParser::clockTime(QStringLiteral("12pm")), (TodoParser::Clock{12, 0}));
    // Refused forms give no value rather than a nearby one: a one-digit minute, an hour above 12
    // with pm, hour 24, and a third part after the minutes.
    EXPECT_EQ(TodoParser::clockTime(QStringLiteral("5:7pm")), std::nullopt);
    EXPECT_EQ(TodoParser::clockTime(QStringLiteral("13pm")), std::nullopt);
    EXPECT_EQ(TodoParser::clockTime(QStringLiteral("24:00")), std::nullopt);
    EXPECT_EQ(TodoParser::clockTime(QStringLiteral("1:2:3")), std::nullopt);
    EXPECT_EQ(TodoParser::clockTime(QStringLiteral("midnight")), (TodoParser::Clock{0, 0}));
}

} // namespace
} // namespace talvorn
