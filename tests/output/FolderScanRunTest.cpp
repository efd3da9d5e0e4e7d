#include "TALVORN/output/FolderScanRun.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace talvorn {
namespace {

TEST(FolderScanRunTest, OnlyTheRunningScansReportsCountAndACancelStopsItsWork) {
    FolderScanRun run;
    EXPECT_FALSE(run.cancel()); // nothing ran: the caller says nothing of a cancel

    const FolderScanRun::Ticket first = run.start();
    EXPECT_TRUE(run.isRunning(first.generation));
    const FolderScanRun::Ticket second = run.start(); // a new scan replaces the first
    EXPECT_FALSE(run.isCurrent(first.generation));
    EXPECT_TRUE(run.isRunning(second.generation));

    EXPECT_TRUE(run.cancel());
    EXPECT_TRUE(second.stop.stop_requested());
    EXPECT_FALSE(run.isRunning());
    EXPECT_FALSE(run.isCurrent(second.generation)); // its late result is dropped

    const FolderScanRun::Ticket third = run.start();
    EXPECT_FALSE(third.stop.stop_requested()); // a fresh stop for every scan
    run.finish();
    EXPECT_TRUE(run.isCurrent(third.generation)); // the ended scan's result still applies
    EXPECT_FALSE(run.isRunning(third.generation)); // but its progress no longer does
    run.forget();
    EXPECT_FALSE(run.isCurrent(third.generation));
    EXPECT_FALSE(third.stop.stop_requested());
}

TEST(FolderScanRunTest, ATurnedOffToolShowsOffEvenWithAScanRunningAndAFailureShowsOnlyBetweenScans) {
    struct Case {
        bool enabled;
        bool running;
        bool failed;
        ModuleRuntimeState expected;
    };
    for (const Case& c : {Case{false, true, true, ModuleRuntimeState::disabled},
                          Case{false, false, false, ModuleRuntimeState::disabled},
                          Case{true, true, true, ModuleRuntimeState::active},
                          Case{true, false, true, ModuleRuntimeState::failed},
                          Case{true, false, false, ModuleRuntimeState::ready}}) {
        FolderScanRun run;
        if (c.running)
            (void)run.start();
        EXPECT_EQ(run.runtimeState(c.enabled, c.failed), c.expected)
            << "enabled " << c.enabled << ", running " << c.running << ", failed " << c.failed;
    }
}

TEST(FolderScanRunTest, ReportsFromAnotherThreadReachOnlyTheRunningScanAndALivingOwner) {
    auto owner = std::make_unique<QObject>();
    FolderScanRun run;
    QList<int> applied;
    const auto apply = [&applied](const int& report) { applied.append(report); };

    const FolderScanRun::Ticket first = run.start();
    const auto report = run.reporter<int>(owner.get(), first.generation, apply);
    std::thread([&report] { report(1); }).join();
    ASSERT_TRUE(testing::waitUntil([&] { return applied == QList<int>{1}; }, 5'000)) << "the running scan's report";

    // Sent before the cancel, seen after it: dropped.
    std::thread([&report] { report(2); }).join();
    run.cancel();
    const FolderScanRun::Ticket second = run.start();
    const auto current = run.reporter<int>(owner.get(), second.generation, apply);
    std::thread([&current] { current(3); }).join();
    ASSERT_TRUE(testing::waitUntil([&] { return applied.size() >= 2; }, 5'000)) << "the next scan's report";
    EXPECT_EQ(applied, (QList<int>{1, 3}));

    // Queued for an owner that is gone by the time it would run: dropped, and nothing is touched.
    std::thread([&current] { current(4); }).join();
    owner.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(applied, (QList<int>{1, 3}));
}

} // namespace
} // namespace talvorn
