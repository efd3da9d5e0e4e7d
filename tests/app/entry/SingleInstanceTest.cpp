/*
 * Checks which of several running copies of the application gives way. The cases are plain records
 * with made-up pids and launch times, passed straight to the selection, so no process is started.
 * A result names the copy that the current one must yield to, and an empty result means that the
 * current one stays.
 */
#include "TALVORN/app/entry/SingleInstance.h"

#include "tests/support/TestSupport.h"

namespace talvorn {
namespace {

using platform::RunningApplication;

// A fixed instant, so that the offsets in the cases do not depend on the clock.
const QDateTime noon = QDateTime::fromMSecsSinceEpoch(1'704'110'400'000LL, Qt::UTC);

// The default identifier makes a record count as a copy of this application; a case passes another
// one to fall outside.
RunningApplication copy(qint64 pid, std::optional<QDateTime> launched, bool terminated = false,
                        QString identifier = QStringLiteral("app.talvorn.mac")) {
    RunningApplication application;
    application.pid = pid;
    application.identifier = std::move(identifier);
    application.launchDate = std::move(launched);
    application.terminated = terminated;
    return application;
}

// Reduces the found copy to its pid, which is enough to tell the records of a case apart.
std::optional<qint64> survivorOver(const RunningApplication& current,
                                   const QList<RunningApplication>& listed) {
    const auto earlier = SingleInstance::earlierCopy(current, listed);
    return earlier ? std::optional<qint64>(earlier->pid) : std::nullopt;
}

TEST(SingleInstanceTest, TheEarliestLaunchedCopySurvives) {
    const RunningApplication self = copy(500, noon);
    struct Case {
        const char* name;
        QList<RunningApplication> listed;
        std::optional<qint64> earlier;
    };
    // The current copy has pid 500 and starts at noon. In the last case pid 200 is the oldest but
    // terminated, so it drops out; 800 and 300 tie at nine seconds before noon, and the lower pid,
    // 300, wins.
    const QList<Case> cases{
        {"alone", {self}, std::nullopt},
        {"a later copy", {self, copy(600, noon.addSecs(1))}, std::nullopt},
        {"an earlier copy", {self, copy(900, noon.addSecs(-1))}, 900},
        {"equal dates, lower pid", {copy(499, noon)}, 499},
        {"equal dates, higher pid", {copy(501, noon)}, std::nullopt},
        {"a terminated earlier copy", {copy(900, noon.addSecs(-1), true)}, std::nullopt},
        {"no launch date is the distant past", {copy(900, std::nullopt)}, 900},
        {"another application",
         {copy(900, noon.addSecs(-1), false, QStringLiteral("org.other"))},
         std::nullopt},
        {"the earliest of several",
         {copy(700, noon.addSecs(-5)), copy(800, noon.addSecs(-9)), copy(300, noon.addSecs(-9)),
          copy(200, noon.addSecs(-20), true)},
         300},
    };
    for (const Case& each : cases)
        EXPECT_EQ(survivorOver(self, each.listed), each.earlier) << each.name;
}

TEST(SingleInstanceTest, OfTwoCopiesStartedTogetherExactlyOneSurvives) {
    const RunningApplication first = copy(41, noon);
    const RunningApplication second = copy(42, noon);
    // Both copies judge the same list, themselves included. Were the answers not opposite, both
    // would quit or both would stay.
    EXPECT_FALSE(SingleInstance::earlierCopy(first, {first, second}));
    EXPECT_EQ(survivorOver(second, {first, second}), 41);
}

TEST(SingleInstanceTest, ACopyWithoutAnIdentifierLooksForTheStandardOne) {
    RunningApplication self = copy(500, noon);
    // The listed copy still carries the default identifier, so it is found only if an empty one is
    // replaced by that.
    self.identifier.clear();
    EXPECT_EQ(survivorOver(self, {copy(100, noon.addSecs(-1))}), 100);
}

} // namespace
} // namespace talvorn
