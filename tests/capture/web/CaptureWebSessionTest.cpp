// The web capture session on a scripted page and a virtual clock: addresses, loads that end, fail, are
// replaced or never end, and the picture's size and limits.
#include "TALVORN/output/ScreenshotError.h"
#include "TALVORN/capture/web/CaptureWebSession.h"
#include "tests/capture/CaptureVirtualClock.h"
#include "platform/testing/FakeWebPages.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QSet>
#include <QTest>

using namespace talvorn;
using namespace std::chrono_literals;
using platform::FakeWebPage;
using platform::FakeWebPages;
using platform::WebPage;

namespace {

class CaptureWebSessionFixture : public ::testing::Test {
protected:
    CaptureWebSession session{{pages, clock.scheduler(), [this] { return desktopDark; }}};

    FakeWebPage& loadedPage(const QString& address = QStringLiteral("example.org")) {
        session.setAddress(address);
        session.load();
        FakeWebPage& page = *pages.opened.last();
        page.finish();
        return page;
    }
    // Runs a capture to its end: the page's answers, the redraw wait and the encoding. Encoding the
    // tallest pictures takes a second on an idle machine and many times that on a loaded one, so the
    // bound is generous; a capture that never answers still fails, and says so.
    static constexpr int captureBound = 60000;
    std::expected<QByteArray, CaptureWebFailure> captured() {
        std::optional<std::expected<QByteArray, CaptureWebFailure>> result;
        session.capture([&result](auto outcome) { result = std::move(outcome); });
        talvorn::testing::waitUntil(
            [&] {
                clock.advance(CaptureWebSession::redrawWait);
                return result.has_value();
            },
            captureBound);
        return result.value_or(std::unexpected(CaptureWebFailure{false, QStringLiteral("no answer within 60 s")}));
    }
    // The size the PNG's header gives: the picture is not decoded again.
    static QSize pictureSize(const QByteArray& png) {
        QBuffer buffer;
        buffer.setData(png);
        QImageReader reader(&buffer, "png");
        return reader.canRead() ? reader.size() : QSize();
    }

    FakeWebPages pages;
    CaptureVirtualClock clock;
    bool desktopDark = false;
};

} // namespace

TEST(CaptureWebSessionTest, AddressesAreNormalisedToWebAddressesOnly) {
    struct Case {
        const char* typed;
        const char* expected; // empty: refused
    };
    const Case cases[] = {
        {"example.org", "https://example.org"},
        {"  http://example.org/a?b=1 \n", "http://example.org/a?b=1"},
        {"HTTPS://Example.org/", "https://example.org/"},
        {"ftp://example.org", ""},
        {"https://user@example.org", ""},
        {"https://user:secret@example.org", ""},
        {"https://", ""},
        {"   ", ""},
        {"example.org/?next=https://other.example", ""},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"--user-data-dir=/tmp", ""},
    };
    for (const Case& c : cases) {
        const auto url = CaptureWebSession::normalizedURL(QString::fromUtf8(c.typed));
        if (*c.expected == '\0')
            EXPECT_FALSE(url) << c.typed << " gave " << url->toString().toStdString();
        else
            EXPECT_EQ(url.value_or(QUrl()).toString(), QString::fromUtf8(c.expected)) << c.typed;
    }
    EXPECT_EQ(captureWebViewportFrom(QStringLiteral("Tablet")), CaptureWebViewport::tablet);
    EXPECT_FALSE(captureWebViewportFrom(QStringLiteral("tablet")));
    EXPECT_EQ(viewportSize(CaptureWebViewport::phone), QSize(390, 844));
}

TEST_F(CaptureWebSessionFixture, AnUnusableAddressIsToldAndLoadsNothing) {
    session.setAddress(QStringLiteral("ftp://example.org"));
    session.load();
    EXPECT_EQ(session.issue(), CaptureWebSession::addressMessage);
    EXPECT_TRUE(pages.opened.isEmpty());
    EXPECT_FALSE(session.loading());

    pages.reason = QStringLiteral("Web page capture is not available here.");
    session.setAddress(QStringLiteral("example.org"));
    session.load();
    EXPECT_EQ(session.issue(), *pages.reason);
    EXPECT_FALSE(session.loading());
}

TEST_F(CaptureWebSessionFixture, ALoadFinishesAtItsFinalAddressAndAReplacedOneChangesNothing) {
    session.setAddress(QStringLiteral("example.org/first"));
    session.load();
    FakeWebPage& page = *pages.opened.last();
    EXPECT_EQ(page.lastTimeout, CaptureWebSession::requestTimeout);
    session.setAddress(QStringLiteral("example.org/second"));
    session.load();
    EXPECT_EQ(pages.opened.size(), 1) << "one page per session";
    page.fail(true);
    EXPECT_TRUE(session.loading()) << "the first load's cancellation is ignored";
    EXPECT_FALSE(session.issue());
    page.finish(QUrl(QStringLiteral("https://example.org/moved")));
    EXPECT_TRUE(session.loaded());
    EXPECT_FALSE(session.loading());
    EXPECT_EQ(session.address(), QStringLiteral("https://example.org/moved"));
    clock.advance(CaptureWebSession::loadWatchdog);
    EXPECT_FALSE(session.issue()) << "a finished load stops the watchdog";
}

TEST_F(CaptureWebSessionFixture, TheWatchdogStopsALoadThatNeverEndsAndAFailureIsTold) {
    session.setAddress(QStringLiteral("example.org"));
    session.load();
    FakeWebPage& page = *pages.opened.last();
    clock.advance(CaptureWebSession::loadWatchdog - 1ms);
    EXPECT_TRUE(session.loading());
    clock.advance(1ms);
    EXPECT_FALSE(session.loading());
    EXPECT_FALSE(session.loaded());
    EXPECT_EQ(page.stops, 1);
    EXPECT_EQ(session.issue(), CaptureWebSession::slowMessage);

    session.load();
    EXPECT_FALSE(session.issue()) << "a new load clears the message";
    page.fail(false, QStringLiteral("The request timed out."));
    EXPECT_EQ(session.issue(), QStringLiteral("The request timed out."));
    EXPECT_FALSE(session.loading());
    clock.advance(CaptureWebSession::loadWatchdog);
    EXPECT_EQ(page.stops, 1) << "a failed load stops the watchdog";
}

TEST_F(CaptureWebSessionFixture, TheLookFollowsTheChoiceOrTheDesktop) {
    desktopDark = true;
    FakeWebPage& page = loadedPage();
    EXPECT_EQ(page.looks.last(), WebPage::Look::dark) << "System follows the desktop";
    session.setAppearance(QStringLiteral("Light"));
    EXPECT_EQ(page.looks.last(), WebPage::Look::light);
    session.setAppearance(QStringLiteral("System"));
    EXPECT_EQ(page.looks.last(), WebPage::Look::dark);
}

TEST_F(CaptureWebSessionFixture, PicturesHaveTheViewportWidthAndThePageHeightWithinTheLimits) {
    struct Case {
        CaptureWebViewport viewport;
        bool fullPage;
        QJsonValue height;
        QSize expected; // empty: too long
    };
    const Case cases[] = {
        {CaptureWebViewport::desktop, false, 5000.0, {1440, 900}},
        {CaptureWebViewport::tablet, false, 5000.0, {834, 1112}},
        {CaptureWebViewport::phone, false, 5000.0, {390, 844}},
        {CaptureWebViewport::desktop, true, 300.0, {1440, 900}},
        {CaptureWebViewport::desktop, true, QJsonValue(QStringLiteral("tall")), {1440, 900}},
        {CaptureWebViewport::tablet, true, 1200.4, {834, 1201}},
        {CaptureWebViewport::desktop, true, 16666.0, {1440, 16666}},
        {CaptureWebViewport::desktop, true, 16667.0, {}},
        {CaptureWebViewport::phone, true, 24000.0, {390, 24000}},
        {CaptureWebViewport::phone, true, 24001.0, {}},
    };
    FakeWebPage& page = loadedPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << rawValue(c.viewport).toStdString() << " " << c.height.toDouble());
        session.setViewport(c.viewport);
        session.setFullPage(c.fullPage);
        page.height = c.height;
        const QSize before = page.size();
        const auto result = captured();
        if (c.expected.isEmpty()) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().message, CaptureWebSession::tooLongMessage);
        } else {
            ASSERT_TRUE(result) << result.error().message.toStdString();
            EXPECT_EQ(pictureSize(*result), c.expected);
            EXPECT_EQ(page.snapshots.last(), c.expected);
        }
        EXPECT_EQ(page.size(), before) << "the page is back at its size";
        EXPECT_FALSE(session.capturing());
    }
}

TEST_F(CaptureWebSessionFixture, ACaptureNeedsALoadedPageAndEndsRestoredWhateverHappens) {
    std::optional<std::expected<QByteArray, CaptureWebFailure>> early;
    session.capture([&early](auto result) { early = std::move(result); });
    ASSERT_TRUE(early) << "not ready: it fails at once";
    ASSERT_FALSE(*early);
    EXPECT_EQ(early->error().message, ScreenshotError::make(ScreenshotError::Kind::decode).message);

    FakeWebPage& page = loadedPage();
    page.scriptFailure = QStringLiteral("The page's script failed: boom");
    auto failed = captured();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, *page.scriptFailure) << "the script's error, unchanged";
    EXPECT_FALSE(session.capturing());
    page.scriptFailure.reset();

    // Cancelled in the redraw wait; a viewport chosen meanwhile leaves the page's size alone.
    page.height = 3000.0;
    std::optional<std::expected<QByteArray, CaptureWebFailure>> result;
    session.capture([&result](auto outcome) { result = std::move(outcome); });
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return page.size() == QSize(1440, 3000); }));
    session.setViewport(CaptureWebViewport::phone);
    EXPECT_EQ(page.size(), QSize(1440, 3000));
    session.cancelCapture();
    clock.advance(CaptureWebSession::redrawWait);
    ASSERT_TRUE(result);
    ASSERT_FALSE(*result);
    EXPECT_TRUE(result->error().cancelled);
    EXPECT_TRUE(page.snapshots.isEmpty()) << "nothing is taken after the cancellation";
    EXPECT_EQ(page.size(), QSize(1440, 900)) << "back at the size it had";
    EXPECT_FALSE(session.capturing());
}

TEST_F(CaptureWebSessionFixture, PreviewFramesComeOneAtATimeWhileShownAndPauseForACapture) {
    FakeWebPage& page = loadedPage();
    EXPECT_TRUE(page.frames.isEmpty()) << "nothing is asked while the preview is not shown";
    int published = 0;
    QSet<int> pictures; // the fake numbers its frames in their red
    QObject::connect(&session, &CaptureWebSession::frameChanged, [&] {
        ++published;
        pictures.insert(session.previewFrame().pixelColor(0, 0).red());
    });
    session.setPreviewing(true, QSize(720, 450));
    session.setPreviewing(true, QSize(720, 450));
    EXPECT_EQ(page.frames.size(), 1) << "one frame in flight at a time";
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return published >= 3; }, 20000)) << "waited for three frames";
    // Frames keep coming, each a new picture of the viewport made to fit the preview.
    EXPECT_EQ(session.previewFrame().size(), QSize(720, 450));
    EXPECT_EQ(page.frames.last(), QSize(720, 450));
    EXPECT_EQ(pictures.size(), published) << "each frame published is a new one";

    // The capture owns the page's size meanwhile: no frame is asked until it has ended.
    page.height = 3000.0;
    std::optional<std::expected<QByteArray, CaptureWebFailure>> result;
    session.capture([&result](auto outcome) { result = std::move(outcome); });
    QCoreApplication::processEvents();
    const qsizetype asked = page.frames.size();
    clock.advance(CaptureWebSession::redrawWait);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return result.has_value(); }, 20000)) << "waited for the capture";
    EXPECT_LE(page.frames.size(), asked + 1) << "a frame asked just before may still come back";
    for (const QSize& bound : page.frames)
        EXPECT_EQ(bound, QSize(720, 450));
    EXPECT_EQ(session.previewFrame().size(), QSize(720, 450)) << "no frame of the page at its capture size";
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return page.frames.size() > asked + 1; }, 20000)) << "frames resume";

    // A frame the browser never answers is given up, and the next one asked.
    page.framesHang = true;
    const qsizetype hung = page.frames.size();
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return page.frames.size() == hung + 1; }, 20000));
    QTest::qWait(int(CaptureWebSession::frameTimeout.count()) / 2);
    ASSERT_EQ(page.frames.size(), hung + 1) << "no other frame asked while one is unanswered";
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return page.frames.size() == hung + 2; }, 20000))
        << "waited for the preview to ask again";
    page.framesHang = false;
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return page.frames.size() > hung + 3; }, 20000)) << "frames flow again";

    session.setPreviewing(false);
    QTest::qWait(int(CaptureWebSession::frameInterval.count()) * 3);
    const qsizetype hidden = page.frames.size();
    QTest::qWait(int(CaptureWebSession::frameInterval.count()) * 3);
    EXPECT_EQ(page.frames.size(), hidden) << "a hidden preview asks for nothing";
}

TEST_F(CaptureWebSessionFixture, ABrowserThatEndsShowsWhyInsteadOfItsLastFrameAndTheNextLoadStartsAnother) {
    FakeWebPage& page = loadedPage();
    session.setPreviewing(true, QSize(400, 250));
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !session.previewFrame().isNull(); }, 20000));
    page.endBrowser();
    EXPECT_FALSE(session.loaded());
    EXPECT_FALSE(session.loading());
    EXPECT_TRUE(session.previewFrame().isNull()) << "the last picture does not stay on screen";
    ASSERT_TRUE(session.issue());
    EXPECT_EQ(*session.issue(), QStringLiteral("The browser stopped unexpectedly. Try loading the page again."));
    const qsizetype asked = page.frames.size();
    QTest::qWait(int(CaptureWebSession::frameInterval.count()) * 3);
    EXPECT_LE(page.frames.size(), asked + 1) << "an ended browser is not asked again and again";

    session.load();
    ASSERT_EQ(pages.opened.size(), 2) << "another browser for the next load";
    pages.opened.last()->finish();
    EXPECT_TRUE(session.loaded());
    EXPECT_FALSE(session.issue());
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !session.previewFrame().isNull(); }, 20000)) << "the new page shows";
}
