#include "platform/capture/ColorSamplerDesktop.h"
#include "platform/capture/ScreenCaptureUnsupported.h"
#include "platform/testing/StandInScreenshotPortal.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <gtest/gtest.h>
#include <memory>

namespace talvorn::platform {
namespace {

TEST(ColorSamplerPortalTest, ThePortalsAnswerIsTheSampleAndNoPortalCancelsWithoutAnOverlay) {
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty() || !QDBusConnection::sessionBus().isConnected())
        TALVORN_SKIP_UNLESS_REQUIRED("No session bus; `make test` starts a private one.");
    ScreenCaptureUnsupported capture;
    ColorSamplerDesktop sampler(capture, false);
    const auto sample = [&sampler] {
        // The outer optional tells whether an answer came, the inner one whether it holds a
        // colour. It is shared with the callback, which may still run after the wait has given up.
        auto answer = std::make_shared<std::optional<std::optional<SampledColor>>>();
        sampler.sample([answer](std::optional<SampledColor> colour) { *answer = colour; });
        EXPECT_TRUE(testing::waitUntil([answer] { return answer->has_value(); }, 8000)) << "the sampler never answered";
        return answer->value_or(std::nullopt);
    };
    {
        StandInScreenshotPortal portal(QString::fromLocal8Bit(address), QString());
        ASSERT_TRUE(portal.registered) << "another portal owns the name on this bus";
        portal.colour[0] = 0.25;
        portal.colour[1] = 0.5;
        portal.colour[2] = 0.75;
        EXPECT_EQ(sample(), (SampledColor{0.25, 0.5, 0.75}));
        portal.answer = StandInScreenshotPortal::Answer::cancelled;
        EXPECT_EQ(sample(), std::nullopt);
        EXPECT_EQ(portal.requests, 2);
    }
    // With no portal and no overlay allowed, the sample is cancelled rather than left waiting.
    EXPECT_EQ(sample(), std::nullopt);
}

} // namespace
} // namespace talvorn::platform
