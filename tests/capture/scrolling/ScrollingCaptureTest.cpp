#include "TALVORN/capture/scrolling/ScrollingCapture.h"

#include "TALVORN/capture/scrolling/ScrollingCaptureHUD.h"
#include "tests/support/DesktopTextSize.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;

// A page taller than its window, a frame source showing the window at its scroll position and a wheel
// that moves it by a fixed number of rows per notch, all on a virtual clock.
class ScrollingPage {
public:
    ScrollingPage(int pageHeight, int windowHeight, int rowsPerNotch = 40)
        : m_window(windowHeight)
        , m_rowsPerNotch(rowsPerNotch) {
        m_page = QImage(300, pageHeight, QImage::Format_RGB32);
        for (int y = 0; y < pageHeight; ++y) {
            auto* line = reinterpret_cast<QRgb*>(m_page.scanLine(y));
            for (int x = 0; x < 300; ++x)
                line[x] =
                    qRgb((y * 37 + x * 11 + (y / 7) * (x % 5) * 13) % 251, (y * 5 + x) % 256, (y * 13) % 256);
        }
    }

    ScrollingCapture::FrameSource frames() {
        return [this](std::function<void(std::optional<QImage>)> done) {
            ++framesTaken;
            done(m_page.copy(0, top, 300, m_window));
        };
    }
    ScrollingCapture::Scroller wheel() {
        return [this](int notches, ScrollingCapture::Scrolled done) {
            notchesTurned.append(notches);
            top = std::min(top + notches * m_rowsPerNotch, m_page.height() - m_window);
            done(std::nullopt);
        };
    }
    ScrollingCapture::Scheduler scheduler() {
        return [this](std::chrono::milliseconds delay, std::function<void()> work) {
            m_pending.push_back({m_now + delay, std::move(work)});
        };
    }
    // Runs what is due within the next `by`, in time order.
    void advance(std::chrono::milliseconds by) {
        const auto until = m_now + by;
        for (;;) {
            auto next = std::min_element(m_pending.begin(), m_pending.end(),
                                         [](const Pending& a, const Pending& b) { return a.due < b.due; });
            if (next == m_pending.end() || next->due > until)
                break;
            m_now = next->due;
            auto work = std::move(next->work);
            m_pending.erase(next);
            work();
        }
        m_now = until;
    }
    QImage pageTop(int rows) const { return m_page.copy(0, 0, 300, rows); }

    int top = 0;
    int framesTaken = 0;
    QList<int> notchesTurned;

private:
    struct Pending {
        std::chrono::milliseconds due;
        std::function<void()> work;
    };
    QImage m_page;
    int m_window;
    int m_rowsPerNotch;
    std::chrono::milliseconds m_now{0};
    std::vector<Pending> m_pending;
};

struct Outcome {
    bool called = false;
    std::optional<QImage> picture;
    std::function<void(std::optional<QImage>)> receiver() {
        return [this](std::optional<QImage> image) {
            called = true;
            picture = std::move(image);
        };
    }
};

TEST(ScrollingCaptureTest, ScrollingByHandKeepsWhatMovedAndDoneJoinsIt) {
    ScrollingPage page(3000, 400);
    ScrollingCapture capture(page.frames(), page.wheel(), page.scheduler());
    Outcome outcome;
    capture.run(outcome.receiver());
    EXPECT_EQ(capture.frames(), 1) << "the first frame is taken at once";
    EXPECT_EQ(capture.title(), QStringLiteral("Scrolling screenshot"));

    // The user scrolls unevenly: 1 and 2 rows count as still, then steps of up to the matcher's reach.
    for (const int moved : {2, 1, 150, 3, 190, 0, 200}) {
        page.top += moved;
        page.advance(ScrollingCapture::handInterval);
    }
    EXPECT_EQ(capture.frames(), 6);
    EXPECT_EQ(capture.heightPixels(), 400 + 2 + 1 + 150 + 3 + 190 + 200);
    EXPECT_EQ(capture.title(), QStringLiteral("6 pictures · %1 px tall").arg(QLocale().toString(946)));

    capture.finish(false);
    ASSERT_TRUE(outcome.called);
    ASSERT_TRUE(outcome.picture);
    // The 1- and 2-row moves were not kept on their own, but the next match measured from the last
    // kept frame takes them in.
    EXPECT_EQ(outcome.picture->convertToFormat(QImage::Format_RGB32), page.pageTop(946));
    const int taken = page.framesTaken;
    page.advance(1s);
    EXPECT_EQ(page.framesTaken, taken) << "the loop stops when finished";
}

TEST(ScrollingCaptureTest, ScrollingByItselfAdaptsItsNotchesAndEndsAtThePageEnd) {
    ScrollingPage page(2600, 400, 40);
    ScrollingCapture capture(page.frames(), page.wheel(), page.scheduler());
    Outcome outcome;
    capture.toggleAutomatic();
    EXPECT_EQ(capture.note(), ScrollingCapture::automaticNote);
    capture.run(outcome.receiver());
    page.advance(60s);
    ASSERT_TRUE(outcome.called) << "three frames without movement end it";
    ASSERT_TRUE(outcome.picture);
    EXPECT_EQ(outcome.picture->convertToFormat(QImage::Format_RGB32), page.pageTop(2600));
    ASSERT_FALSE(page.notchesTurned.isEmpty());
    EXPECT_EQ(page.notchesTurned.first(), 1) << "nothing is known of a notch before the first scroll";
    const int reach = 400 - 48 - 400 / 3;
    for (const int notches : page.notchesTurned)
        EXPECT_LE(notches * 40, reach) << "a step never scrolls past what can be matched";
    EXPECT_GT(*std::max_element(page.notchesTurned.begin(), page.notchesTurned.end()), 1);
}

TEST(ScrollingCaptureTest, CancelSupersedingAndTheHeightLimitEndTheCapture) {
    {
        ScrollingPage page(3000, 400);
        ScrollingCapture capture(page.frames(), page.wheel(), page.scheduler());
        Outcome first;
        Outcome second;
        capture.run(first.receiver());
        page.top += 100;
        page.advance(ScrollingCapture::handInterval);
        capture.run(second.receiver());
        EXPECT_TRUE(first.called);
        EXPECT_FALSE(first.picture) << "a second run ends the first with nothing";
        EXPECT_EQ(capture.frames(), 2) << "and keeps its frames";
        capture.finish(true);
        EXPECT_TRUE(second.called);
        EXPECT_FALSE(second.picture) << "Cancel returns nothing";
    }
    {
        // A page far taller than a picture may be: the capture ends on its own at 30,000 rows.
        ScrollingPage page(31000, 900);
        ScrollingCapture capture(page.frames(), page.wheel(), page.scheduler());
        Outcome outcome;
        capture.run(outcome.receiver());
        while (!outcome.called && page.top < 31000 - 900) {
            page.top = std::min(page.top + 500, 31000 - 900);
            page.advance(ScrollingCapture::handInterval);
        }
        ASSERT_TRUE(outcome.picture);
        EXPECT_EQ(outcome.picture->height(), 30000);
        EXPECT_GT(capture.heightPixels(), 29999);
        EXPECT_EQ(capture.note(), ScrollingCapture::limitNote);
    }
    {
        // Without a way to scroll, scrolling by itself turns off and says why; the hand goes on.
        ScrollingPage page(3000, 400);
        const QString reason = QStringLiteral("The display server does not let TALVORN scroll for you.");
        ScrollingCapture capture(
            page.frames(), [&](int, ScrollingCapture::Scrolled done) { done(reason); }, page.scheduler());
        Outcome outcome;
        capture.toggleAutomatic();
        capture.run(outcome.receiver());
        page.advance(ScrollingCapture::automaticInterval);
        EXPECT_FALSE(capture.automatic());
        EXPECT_EQ(capture.note(), reason + " Scroll by hand.");
        EXPECT_FALSE(outcome.called);
    }
}

TEST(ScrollingCaptureTest, ReleasingTheCaptureAnswersTheWaitingCallerWithNothing) {
    ScrollingPage page(3000, 400);
    Outcome outcome;
    {
        ScrollingCapture capture(page.frames(), page.wheel(), page.scheduler());
        capture.run(outcome.receiver());
    }
    EXPECT_TRUE(outcome.called);
    EXPECT_FALSE(outcome.picture);
    page.advance(1s);
}

TEST(ScrollingCaptureTest, TheBarShowsProgressAndItsButtonsDriveTheCapture) {
    ScrollingPage page(3000, 900);
    ScrollingCapture capture(page.frames(), page.wheel(), page.scheduler());
    ScrollingCaptureHUD hud(capture);
    Outcome outcome;
    capture.run(outcome.receiver());
    EXPECT_EQ(hud.titleLabel()->text(), QStringLiteral("Scrolling screenshot"));
    EXPECT_EQ(hud.noteLabel()->text(), ScrollingCapture::handNote);
    page.top += 440;
    page.advance(ScrollingCapture::handInterval);
    EXPECT_EQ(hud.titleLabel()->text(),
              QStringLiteral("2 pictures · %1 px tall").arg(QLocale().toString(1340)));

    hud.automaticButton()->click();
    EXPECT_EQ(hud.automaticButton()->text(), QStringLiteral("Stop Scrolling"));
    testing::writeShot(hud, QStringLiteral("capture-scrolling-hud"));
    hud.doneButton()->click();
    ASSERT_TRUE(outcome.picture);
    EXPECT_EQ(outcome.picture->height(), 1340);
}

// The bar's words follow the desktop's text size, as the rest of the program's do.
TEST(ScrollingCaptureTest, TheBarsWordsGrowWithTheDesktopsTextSize) {
    testing::DesktopTextSize desktop(10);
    ScrollingPage page(3000, 900);
    ScrollingCapture capture(page.frames(), page.wheel(), page.scheduler());
    QList<int> sizes;
    for (const qreal points : {10.0, 15.0}) {
        desktop.set(points);
        ScrollingCaptureHUD hud(capture);
        sizes = {hud.titleLabel()->font().pixelSize(), hud.noteLabel()->font().pixelSize(),
                 hud.doneButton()->font().pixelSize(), sizes.value(0), sizes.value(1), sizes.value(2)};
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_GE(sizes[i], sizes[i + 3] * 1.4) << "text " << i << " stays at " << sizes[i] << " px under a 1.5x desktop text";
}

} // namespace
} // namespace talvorn
