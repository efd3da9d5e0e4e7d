#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "platform/appearance/Appearance.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

using namespace talvorn;

// Widget grabs render a window's widgets again and so never see what the X server shows. These tests
// look at a window's pixels as the server has them, in a child process on the xcb platform (the test
// program itself runs offscreen).

namespace {

constexpr const char* childMarker = "TALVORN_SHEET_X11_CHILD";

// Pixels of `window` that have the colour `color`, out of those sampled on a grid inside its body.
std::pair<int, int> serverPixelsOf(QWidget& window, const QColor& color) {
    const QImage image =
        window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    int matching = 0;
    int sampled = 0;
    // Below the header (title and buttons) and clear of the edges.
    for (int y = 120; y < image.height() - 20; y += 16) {
        for (int x = 20; x < image.width() - 20; x += 16) {
            ++sampled;
            const QColor pixel = image.pixelColor(x, y);
            matching += std::abs(pixel.red() - color.red()) < 6 && std::abs(pixel.green() - color.green()) < 6 &&
                                std::abs(pixel.blue() - color.blue()) < 6
                            ? 1
                            : 0;
        }
    }
    return {matching, sampled};
}

} // namespace

TEST(V3SheetX11Test, ASheetOpenedFromASheetIsPaintedOnTheXServer) {
    TALVORN_REQUIRE_X_SERVER();
    if (qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "this is the child's run";
    talvorn::testing::runOnXcbInAChild(childMarker, QStringLiteral("V3SheetX11Child.*"));
}

TEST(V3SheetX11Child, TheInnerSheetShowsItsBody) {
    if (!qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "runs in the child process of V3SheetX11Test, on the xcb platform";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    platform::FakeDefaults defaults;
    QPointer<QDialog> inner;
    V3Page::Inputs inputs;
    inputs.destination = {"windows", "Windows", "macwindow", DSCategory::forPage(u"windows")};
    inputs.content = new KitText("Page", V3Palette::body(), KitSystemColors::label());
    inputs.sheetContent = [&inner](const PageSheet&) {
        // The outer sheet's content opens the next sheet from inside it, as a page's editor does.
        auto* open = new QPushButton("Arrange Multiple Windows…");
        QObject::connect(open, &QPushButton::clicked, open, [open, &inner] {
            auto* dialog = new QDialog(open->window());
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setWindowModality(Qt::WindowModal);
            dialog->setFixedSize(620, 560);
            auto* layout = new QVBoxLayout(dialog);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new V3SheetFrame(
                "Arrange Multiple Windows", false, std::nullopt, [dialog] { dialog->close(); },
                new KitText("Choose the windows to arrange.", V3Palette::body(), KitSystemColors::label())));
            inner = dialog;
            dialog->open();
        });
        return open;
    };
    V3Page page(std::move(inputs), defaults);
    page.resize(900, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.setSheet(PageSheet{"batch", "Windows", false});
    ASSERT_NE(page.sheetFrame(), nullptr);
    QWidget* outer = page.sheetFrame()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(outer));
    auto* open = qobject_cast<QPushButton*>(page.sheetFrame()->content());
    ASSERT_NE(open, nullptr);
    open->click();
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(inner));

    const QColor body = V3Palette::window().resolve(platform::AppearanceState{});
    // The server shows the inner sheet's body in the window colour within a short while.
    std::pair<int, int> seen;
    const bool painted = talvorn::testing::waitUntil(
        [&] {
            seen = serverPixelsOf(*inner, body);
            return seen.second > 0 && seen.first * 10 >= seen.second * 8;
        },
        3000);
    EXPECT_TRUE(painted) << seen.first << " of " << seen.second << " sampled pixels show the sheet's body";
    const auto outerSeen = serverPixelsOf(*outer, body);
    EXPECT_GT(outerSeen.first, 0) << "the outer sheet stays painted too";
    if (inner)
        inner->close();
}
