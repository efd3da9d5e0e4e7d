/*
 * Feeds samples with chosen statuses and times to the sink and compares its one-line summary:
 * frames per status, sound buffers, and the seconds between the first and last finite complete
 * frame.
 */
#include "TALVORN/capture/recording/ScreenRecordingFrameSink.h"

#include <gtest/gtest.h>

#include <limits>

namespace talvorn {
namespace {

using Sink = ScreenRecordingFrameSink;
using Kind = Sink::SampleKind;

TEST(ScreenRecordingFrameSinkTest, SummarisesStatusesSoundsAndTheSpanOfNewPictures)
{
    Sink sink;
    EXPECT_EQ(sink.summary(), QStringLiteral(" · sound buffers 0 · new pictures over 0.00 s"));
    // The last of the 300 frames falls at 10.0 + 9.95, giving the 9.95 span. The idle frames from
    // 25.0 on are counted but must not stretch it.
    for (int i = 0; i < 300; ++i)
        sink.receive(Kind::screen, Sink::complete, 10.0 + i * (9.95 / 299));
    for (int i = 0; i < 12; ++i)
        sink.receive(Kind::screen, Sink::idle, 25.0 + i);
    for (int i = 0; i < 940; ++i)
        sink.receive(i % 2 ? Kind::audio : Kind::microphone, std::nullopt, 0);
    EXPECT_EQ(sink.summary(), QStringLiteral("complete 300, idle 12 · sound buffers 940 · new pictures over 9.95 s"));
}

TEST(ScreenRecordingFrameSinkTest, OnlyFiniteCompleteFramesMoveTheSpanAndOtherStatusesAreListedInOrder)
{
    Sink sink;
    sink.receive(Kind::screen, 9, 1.0);
    sink.receive(Kind::screen, Sink::blank, 2.0);
    // A missing status is counted as -1. The summary sorts by status number, not arrival.
    sink.receive(Kind::screen, std::nullopt, 3.0);
    sink.receive(Kind::screen, Sink::complete, std::numeric_limits<double>::quiet_NaN());
    sink.receive(Kind::screen, Sink::complete, 4.0);
    EXPECT_EQ(sink.summary(),
              QStringLiteral("-1 1, complete 2, blank 1, 9 1 · sound buffers 0 · new pictures over 0.00 s"));

    // Without the reset the span would run from 4.0 to 6.5, giving 2.50.
    sink.reset();
    sink.receive(Kind::screen, Sink::complete, 5.0);
    sink.receive(Kind::screen, Sink::complete, 6.5);
    EXPECT_EQ(sink.summary(), QStringLiteral("complete 2 · sound buffers 0 · new pictures over 1.50 s"));
}

} // namespace
} // namespace talvorn
