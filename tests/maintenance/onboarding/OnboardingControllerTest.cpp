/*
 * Checks how OnboardingController reads, saves and announces the progress record, and when it lets
 * the tour open by itself. Each test puts a FakeDefaults under the controller, so a stored record
 * can be prepared as raw bytes and the writes counted. A controller reads its record when it is
 * built, which is why the data has to be stored first.
 */
#include "TALVORN/maintenance/onboarding/OnboardingController.h"
#include "platform/testing/FakeDefaults.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Progress = OnboardingController::Progress;

std::shared_ptr<platform::FakeDefaults> storing(const QByteArray& data) {
    auto defaults = std::make_shared<platform::FakeDefaults>();
    defaults->setValue(OnboardingController::progressKey, data);
    return defaults;
}

TEST(OnboardingController, LoadsOnlyAValidRecordOfTheCurrentVersionAndNeverWritesBack) {
    // A record is taken whole or not at all: one wrong field gives the fresh state, even if the
    // others are good. Key order is free, but the version must be the number 2, both flags must be
    // present, and finished without seen is refused.
    struct Case {
        QByteArray stored;
        Progress expected;
    };
    const Progress fresh{2, false, false};
    const QList<Case> cases{
        {R"({"version":2,"seen":true,"finished":false})", {2, true, false}},
        {R"({"finished":true,"seen":true,"version":2})", {2, true, true}},
        {R"({"version":1,"seen":true,"finished":true})", fresh},
        {R"({"version":2,"seen":false,"finished":true})", fresh},
        {R"({"version":2,"seen":true})", fresh},
        {R"({"version":"2","seen":true,"finished":false})", fresh},
        {R"({"version":2.5,"seen":true,"finished":false})", fresh},
        {"not json", fresh},
        {R"([2,true,true])", fresh},
    };
    for (const Case& c : cases) {
        auto defaults = storing(c.stored);
        // Counted after the record was stored, so that only the controller's own writes could
        // change it.
        const int writes = defaults->writeCount();
        OnboardingController controller(defaults);
        EXPECT_EQ(controller.progress(), c.expected) << c.stored.toStdString();
        EXPECT_EQ(controller.seen(), c.expected.seen);
        EXPECT_EQ(defaults->writeCount(), writes) << "loading never writes";
        EXPECT_EQ(defaults->data(OnboardingController::progressKey), c.stored);
    }
}

TEST(OnboardingController, IgnoresAStoredRecordLongerThanOneKibibyte) {
    QByteArray padded = R"({"version":2,"seen":true,"finished":true})";
    // Spaces after the object are legal JSON, so the record stays valid and its length alone
    // decides.
    padded.append(QByteArray(OnboardingController::largestStoredRecord - padded.size(), ' '));
    EXPECT_TRUE(OnboardingController(storing(padded)).finished()) << "1,024 bytes are read";
    padded.append(' ');
    EXPECT_FALSE(OnboardingController(storing(padded)).finished()) << "1,025 bytes are not";
}

TEST(OnboardingController, SavesOnlyValidChangedRecordsAndPublishesWhatChanged) {
    auto defaults = std::make_shared<platform::FakeDefaults>();
    OnboardingController controller(defaults);
    QSignalSpy seen(&controller, &OnboardingController::seenChanged);
    QSignalSpy finished(&controller, &OnboardingController::finishedChanged);

    // Refused in turn: finished without seen, a version other than 2, and a record equal to the
    // fresh one already held.
    controller.save({2, false, true});
    controller.save({3, true, true});
    controller.save({2, false, false});
    EXPECT_FALSE(defaults->value(OnboardingController::progressKey)) << "invalid or unchanged: nothing stored";
    EXPECT_EQ(seen.count() + finished.count(), 0);

    // Each signal belongs to its own flag, so a save that changes seen alone leaves
    // finishedChanged silent.
    controller.save({2, true, false});
    EXPECT_EQ(seen.count(), 1);
    EXPECT_EQ(finished.count(), 0);
    controller.save({2, true, true});
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(Progress::decode(*defaults->data(OnboardingController::progressKey)), (Progress{2, true, true}));
    EXPECT_EQ(OnboardingController(defaults).progress(), (Progress{2, true, true})) << "read back by the next launch";
}

TEST(OnboardingController, OpensByItselfOnceAndNeverInSafeModeOrOnceFinished) {
    OnboardingController fresh(std::make_shared<platform::FakeDefaults>());
    // Asking uses up the one automatic opening: the first call answers true and marks the tour as
    // requested, the second answers false.
    EXPECT_TRUE(fresh.takeAutomaticOpening());
    EXPECT_TRUE(fresh.requested());
    EXPECT_FALSE(fresh.takeAutomaticOpening()) << "a main window shown again in the same process";

    OnboardingController safe(std::make_shared<platform::FakeDefaults>());
    safe.setSuppressed(true);
    EXPECT_FALSE(safe.takeAutomaticOpening());

    OnboardingController done(storing(R"({"version":2,"seen":true,"finished":true})"));
    EXPECT_FALSE(done.takeAutomaticOpening());
}

} // namespace
} // namespace talvorn
