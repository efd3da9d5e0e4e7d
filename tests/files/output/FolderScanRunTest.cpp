#include "TALVORN/files/output/FolderScanRun.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace talvorn
