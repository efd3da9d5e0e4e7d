// The web capture view on a scripted page: which controls answer in each state of the session.
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/editor/CaptureEditors.h"
#include "TALVORN/capture/web/CaptureWebSession.h"
#include "TALVORN/capture/web/CaptureWebView.h"
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "platform/testing/FakeWebPages.h"
#include "tests/capture/coordinator/CaptureCoordinatorInFolder.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWheelEvent>
#include <QCheckBox>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Compares the text as it was set, so an ampersand in a title has to be given as "&&". Gives
// nullptr when no button matches; callers that click the result directly rely on the title being
// there.
QPushButton* buttonTitled(QWidget& view, const QString& title) {
    for (QPushButton* button : view.findChildren<QPushButton*>())
        if (button->text() == title)
            return button;
    return nullptr;
}

TEST(CaptureWebViewTest, ControlsFollowTheSessionFromEmptyToLoadedToCapturing) {
    testing::CaptureCoordinatorInFolder fixture;
    CaptureCoordinator& coordinator = fixture.coordinator;
    // Declared before the view, which is built on it, so that the view is destroyed first.
    platform::FakeWebPages pages;
    bool closed = false;
    CaptureWebView view(coordinator, pages, nullptr, nullptr, [&closed] { closed = true; });
    view.resize(900, 640);

    // Looked up once and kept: after a load this button reads "Reload", and a search for "Load"
    // would then find nothing.
    QPushButton* load = buttonTitled(view, QStringLiteral("Load"));
    QPushButton* capture = buttonTitled(view, QStringLiteral("Capture && Edit")); // "&&": one ampersand shown
    auto* address = view.findChild<QLineEdit*>();
    ASSERT_TRUE(load && capture && address);
    EXPECT_FALSE(load->isEnabled()) << "nothing typed";
    EXPECT_FALSE(capture->isEnabled());
    // Return with nothing typed still loads, and says what an address looks like.
    QTest::keyClick(address, Qt::Key_Return);
    EXPECT_EQ(view.session().issue(), CaptureWebSession::addressMessage);
    // Searches again on each call, because the strip comes and goes with the message: nullptr here
    // means that no issue is shown.
    const auto issue = [&view] { return view.findChild<DSStatusStrip*>(QStringLiteral("webCaptureIssue")); };
    ASSERT_TRUE(issue());
    EXPECT_EQ(issue()->tone(), DSStatusStrip::Tone::warning);
    EXPECT_EQ(issue()->text(), CaptureWebSession::addressMessage);
    // A button without an opacity effect counts as not faded. 0.5 has an exact binary form, so
    // comparing with == is sound here.
    const auto faded = [capture] {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(capture->graphicsEffect());
        return effect && effect->opacity() == 0.5;
    };
    EXPECT_TRUE(faded()) << "not ready: the capture button is drawn at half strength";

    QTest::keyClicks(address, QStringLiteral("example.org"));
    EXPECT_TRUE(load->isEnabled());
    QTest::keyClick(address, Qt::Key_Return);
    // One page after two Returns: the first one, with an empty address, opened nothing.
    ASSERT_EQ(pages.opened.size(), 1);
    EXPECT_EQ(issue(), nullptr) << "a usable address clears the message";
    EXPECT_FALSE(capture->isEnabled()) << "still loading";
    pages.opened.first()->pageTitle = QStringLiteral("Example");
    // The fake page stays in its loading state until this call, which is what lets the lines above
    // check the controls in between.
    pages.opened.first()->finish();
    EXPECT_EQ(load->text(), QStringLiteral("Reload"));
    EXPECT_TRUE(capture->isEnabled());
    EXPECT_FALSE(faded());
    buttonTitled(view, QStringLiteral("Phone"))->click();
    // The chip resizes the page that is already open; the test does not load again.
    EXPECT_EQ(pages.opened.first()->size(), QSize(390, 844));

    // Taller than two phone viewports (2 × 844 = 1688), so the capture has to cover more than the
    // part in view.
    pages.opened.first()->height = 2000.0;
    capture->click();
    // These checks must come before the wait below: the capture is still under way when click()
    // returns, and it finishes while waitUntil lets time pass.
    EXPECT_TRUE(view.session().capturing());
    EXPECT_FALSE(capture->isEnabled());
    EXPECT_FALSE(load->isEnabled());
    EXPECT_FALSE(buttonTitled(view, QStringLiteral("Tablet"))->isEnabled()) << "the device chips wait";
    EXPECT_FALSE(view.findChild<QCheckBox*>()->isEnabled());
    EXPECT_TRUE(address->isEnabled()) << "the address stays editable";
    ASSERT_TRUE(testing::waitUntil([&] { return closed; }, 10000)) << "waited for the sheet to close";
    EXPECT_FALSE(view.session().capturing());
    const QDir folder(coordinator.library().folder());
    const QStringList pictures = folder.entryList({QStringLiteral("*.png")}, QDir::Files);
    // An assertion that stops the test, since first() below needs an entry in the list.
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_NE(coordinator.editors().window(folder.filePath(pictures.first())), nullptr)
        << "the page's picture opens in the screenshot editor";
    // Closes the editor window while the fixture and its folder still exist.
    coordinator.editors().closeAll();
}

TEST(CaptureWebViewTest, ThePreviewShowsTheLivePageScaledToTheDeviceAndAnEndedBrowserShowsWhy) {
    testing::CaptureCoordinatorInFolder fixture;
    platform::FakeWebPages pages;
    CaptureWebView view(fixture.coordinator, pages, nullptr);
    view.resize(900, 700);
    // isVisible() is true for a child only once its window is shown, so the checks on the empty
    // view need this.
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    CaptureWebPreview& preview = view.preview();
    EXPECT_TRUE(preview.pageRect().isEmpty());
    EXPECT_TRUE(preview.emptyView()->isVisible()) << "what to type, while no page is shown";

    view.session().setAddress(QStringLiteral("example.org"));
    view.session().load();
    EXPECT_EQ(preview.status(), QStringLiteral("Loading the page…"));
    EXPECT_FALSE(preview.emptyView()->isVisible());
    platform::FakeWebPage& page = *pages.opened.first();
    page.finish();
    EXPECT_TRUE(preview.status().isEmpty());
    // The load and the first picture are separate steps: the status is already empty while the
    // frame may still be on its way.
    ASSERT_TRUE(testing::waitUntil([&] { return !view.session().previewFrame().isNull(); })) << "waited for a frame";
    EXPECT_FALSE(page.frames.isEmpty());

    // The page keeps the device's proportions whatever the box, and shows the frame itself.
    struct Case {
        const char* device;
        QSize viewport;
    };
    // The ratios are 1440 / 900 = 1.6 and 390 / 844 ≈ 0.46, and the tolerance of 0.02 takes up
    // rounding to whole pixels. Phone has to stay last, because the pointer checks after the loop
    // expect a page of 390 by 844.
    for (const Case c : {Case{"Desktop", {1440, 900}}, Case{"Phone", {390, 844}}}) {
        SCOPED_TRACE(c.device);
        buttonTitled(view, QString::fromLatin1(c.device))->click();
        const QRect shown = preview.pageRect();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_TRUE(preview.rect().contains(shown));
        EXPECT_NEAR(double(shown.width()) / shown.height(), double(c.viewport.width()) / c.viewport.height(), 0.02);
        // Touching one pair of edges while staying inside the box means that the page could not be
        // drawn larger without changing its proportions.
        EXPECT_TRUE(shown.width() == preview.width() || shown.height() == preview.height()) << "as large as the box allows";
        EXPECT_LE(std::abs(shown.center().x() - preview.rect().center().x()), 1);
        // Counted after the device change, so that the wait below asks for at least two further
        // frames: with 5 so far, it ends at 7.
        const qsizetype asked = page.frames.size();
        ASSERT_TRUE(testing::waitUntil([&] { return page.frames.size() > asked + 1; }));
        const QColor middle = preview.grab().toImage().pixelColor(shown.center());
        EXPECT_GT(middle.green(), 240) << "the fake's frame, not the well";
        EXPECT_LT(middle.blue(), 20);
    }
    testing::writeShot(view, QStringLiteral("web-capture-sheet"));

    // The preview stays a page: a click and a wheel notch reach it at the page's own pixels.
    const QRect shown = preview.pageRect();
    // Drops whatever pointer events came earlier, so that the list below holds just this click,
    // the notch and the click beside the page.
    page.pointer.clear();
    QTest::mouseClick(&preview, Qt::LeftButton, {}, shown.center());
    // An angle delta of -120 is one standard wheel notch towards the user. The page gets it with
    // the sign turned round, as +100 downwards.
    QWheelEvent notch(QPointF(shown.center()), preview.mapToGlobal(QPointF(shown.center())), {}, QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&preview, &notch);
    QTest::mouseClick(&preview, Qt::LeftButton, {}, shown.topLeft() - QPoint(4, 4)); // beside the page: nothing
    QList<platform::WebPage::Pointer> kinds;
    // Moves are left out because how many of them go along with a click is not part of what is
    // tested.
    for (const auto& pointed : page.pointer)
        if (pointed.kind != platform::WebPage::Pointer::move)
            kinds.append(pointed.kind);
    using P = platform::WebPage::Pointer;
    EXPECT_EQ(kinds, (QList<P>{P::press, P::release, P::wheel}));
    for (const auto& pointed : page.pointer) {
        if (pointed.kind == P::move)
            continue;
        // The middle of the drawn page must land on the middle of the viewport, 195 by 422. The
        // page is drawn smaller than it is, so one preview pixel covers more than one page pixel,
        // hence the tolerance of 3.
        EXPECT_NEAR(pointed.at.x(), 390 / 2.0, 3);
        EXPECT_NEAR(pointed.at.y(), 844 / 2.0, 3);
    }
    // Reading last() also shows that the click beside the page left nothing after the wheel event,
    // not even a move.
    EXPECT_EQ(page.pointer.last().wheel, QPointF(0, 100)) << "a notch down scrolls the page down";

    // Typing into the preview fills the page's focused field: text as text, editing keys by name, and
    // chords and Escape stay the desktop's and the sheet's.
    page.keys.clear();
    QTest::keyClicks(&preview, QStringLiteral("Zo"));
    // Built by hand to give both the key and its text; the page must receive the letter itself,
    // not a key name.
    QKeyEvent accented(QEvent::KeyPress, Qt::Key_Ediaeresis, Qt::NoModifier, QStringLiteral("ë"));
    QApplication::sendEvent(&preview, &accented);
    QTest::keyClicks(&preview, QStringLiteral(" 1"));
    QTest::keyClick(&preview, Qt::Key_Backspace);
    QTest::keyClick(&preview, Qt::Key_Left, Qt::ShiftModifier);
    // Has no entry in the expected list below: the chord is not passed on to the page.
    QTest::keyClick(&preview, Qt::Key_W, Qt::ControlModifier);
    QTest::keyClick(&preview, Qt::Key_Return);
    QStringList sent;
    // A key without a name is listed by its text, a named one as name/code/modifiers. Shift with
    // Left gives "ArrowLeft/37/8", where 8 is Shift as the page is told it.
    for (const auto& key : page.keys)
        sent.append(key.name.isEmpty() ? key.text : QStringLiteral("%1/%2/%3").arg(key.name).arg(key.code).arg(key.modifiers));
    EXPECT_EQ(sent, (QStringList{QStringLiteral("Z"), QStringLiteral("o"), QStringLiteral("ë"), QStringLiteral(" "),
                                 QStringLiteral("1"), QStringLiteral("Backspace/8/0"), QStringLiteral("ArrowLeft/37/8"),
                                 QStringLiteral("Enter/13/0")}));
    // Checked apart from the list, which shows a named key without its text.
    EXPECT_EQ(page.keys.last().text, QStringLiteral("\r")) << "Enter types, so a form submits";

    page.endBrowser();
    EXPECT_TRUE(preview.pageRect().isEmpty()) << "no frozen picture of a page that is gone";
    EXPECT_TRUE(preview.emptyView()->isVisible());
    auto* issue = view.findChild<DSStatusStrip*>(QStringLiteral("webCaptureIssue"));
    ASSERT_TRUE(issue);
    EXPECT_EQ(issue->text(), QStringLiteral("The browser stopped unexpectedly. Try loading the page again."));
    EXPECT_FALSE(buttonTitled(view, QStringLiteral("Capture && Edit"))->isEnabled());
    view.hide();
    // Hiding the view is enough to stop the preview; the session itself still exists.
    EXPECT_FALSE(view.session().previewing());
}

// The sheet takes a Return that reaches it as Done: Return in the address loads and leaves it open.
TEST(CaptureWebViewTest, ReturnInTheAddressLoadsWithoutClosingTheSheet) {
    testing::CaptureCoordinatorInFolder fixture;
    platform::FakeWebPages pages;
    int done = 0;
    auto* view = new CaptureWebView(fixture.coordinator, pages, nullptr);
    // The callback counts instead of setting a flag, so that the check at the end can tell that
    // Done did not run at all.
    V3SheetFrame sheet(QStringLiteral("Capture a Web Page"), true, std::nullopt, [&done] { ++done; }, view);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    auto* address = view->findChild<QLineEdit*>();
    address->setFocus();
    QTest::keyClicks(address, QStringLiteral("example.org"));
    QTest::keyClick(address, Qt::Key_Return);
    EXPECT_EQ(pages.opened.size(), 1) << "Return loads the address";
    // The fake page is not finished in this test, so the session stays in the loading state.
    EXPECT_TRUE(view->session().loading());
    EXPECT_EQ(done, 0) << "and the sheet stays";
}

} // namespace
} // namespace talvorn
