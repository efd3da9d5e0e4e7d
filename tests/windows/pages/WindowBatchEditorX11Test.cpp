#include "TALVORN/kit/KitStyle.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "TALVORN/shell/tools/ToolDependencies.h"
#include "TALVORN/windows/modelviews/WindowBatchControls.h"
#include "TALVORN/windows/modelviews/WindowBatchEditor.h"
#include "tests/support/TestSupport.h"
#include "tests/windows/pages/WindowPagesTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <cstdlib>

using namespace talvorn;

// The batch chooser opens from the "Several at Once" sheet: a window-modal dialog over a window-modal
// sheet over the page, each lying wholly inside the one below, as in the program. Widget grabs paint
// the widgets again and never see what the X server shows, so this reads the server's pixels, in a
// child process on the xcb platform: once from the chooser's own window and once from the screen (the
// root window) at the chooser's place, which is what the user sees. xwd shows such a window black
// while the screen holds it painted: it reads a window's area through another window of the same
// colormap lower down, whose covered parts the server returns blank. So xwd is no witness here.

namespace {

constexpr const char* childMarker = "TALVORN_BATCH_EDITOR_X11_CHILD";

// The share of pixels, sampled on a grid clear of the edges, where `seen` shows what `drawn` holds.
double shareAlike(const QImage& seen, const QImage& drawn) {
    if (seen.size() != drawn.size())
        return 0;
    int alike = 0;
    int sampled = 0;
    for (int y = 4; y < seen.height() - 4; y += 7) {
        for (int x = 4; x < seen.width() - 4; x += 7) {
            ++sampled;
            const QColor a = seen.pixelColor(x, y);
            const QColor b = drawn.pixelColor(x, y);
            alike += std::abs(a.red() - b.red()) < 2 && std::abs(a.green() - b.green()) < 2 &&
                             std::abs(a.blue() - b.blue()) < 2
                         ? 1
                         : 0;
        }
    }
    return sampled ? double(alike) / sampled : 0;
}

QImage serverImageOfWindow(QWidget& window) {
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// What the screen shows where `window`'s client area is.
QImage screenImageAt(QWidget& window) {
    const QRect area = window.geometry();
    return window.screen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool contains(const QWidget& outer, const QWidget& inner) {
    return outer.geometry().contains(inner.geometry());
}

class WindowBatchEditorX11Child : public talvorn::testing::WindowPagesTest {};

} // namespace

TEST(WindowBatchEditorX11Test, TheChooserOpenedFromItsSheetIsPaintedOnTheXServer) {
    TALVORN_REQUIRE_X_SERVER();
    if (qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "this is the child's run";
    talvorn::testing::runOnXcbInAChild(childMarker, QStringLiteral("WindowBatchEditorX11Child.*"));
}

TEST_F(WindowBatchEditorX11Child, TheScreenShowsWhatItsWidgetsDraw) {
    if (!qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "runs in the child process of WindowBatchEditorX11Test, on the xcb platform";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    KitStyle::apply(*qApp);
    const auto model = build();

    V3Page::Inputs inputs;
    inputs.destination = {"windows", "Windows", "macwindow", DSCategory::forPage(u"windows")};
    inputs.content = new QWidget;
    inputs.sheetContent = [&](const PageSheet&) {
        return new WindowBatchControls(windowPageDependencies(*model, model->router()));
    };
    V3Page page(std::move(inputs), *defaults);
    // The main window's size, so the sheet and the chooser open inside it as they do in the program.
    page.resize(1100, 720);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.setSheet(PageSheet{"batch", "Several at Once", false});
    ASSERT_NE(page.sheetFrame(), nullptr);
    QWidget* sheet = page.sheetFrame()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    auto* controls = qobject_cast<WindowBatchControls*>(page.sheetFrame()->content());
    ASSERT_NE(controls, nullptr);
    controls->arrangeButton()->click();

    WindowBatchEditor* editor = nullptr;
    ASSERT_TRUE(talvorn::testing::waitUntil(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<WindowBatchEditor*>(widget); found && found->isVisible())
                    editor = found;
            return editor != nullptr;
        },
        3000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    // Let the window manager place it; the arrangement that fooled xwd is the one checked here.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return contains(page, *editor) && contains(*sheet, *editor); }, 3000))
        << "the window manager placed the chooser outside its sheet or page";

    // The widgets' own rendering is what the server must show: the sheet below is nearly the chooser's
    // grey, so a colour alone would pass a window that was never drawn.
    const QImage drawn = editor->grab().toImage().convertToFormat(QImage::Format_RGB32);
    double fromWindow = 0;
    double onScreen = 0;
    const bool painted = talvorn::testing::waitUntil(
        [&] {
            fromWindow = shareAlike(serverImageOfWindow(*editor), drawn);
            onScreen = shareAlike(screenImageAt(*editor), drawn);
            return fromWindow > 0.97 && onScreen > 0.97;
        },
        3000);
    EXPECT_TRUE(painted) << int(fromWindow * 100) << " % of the chooser's own pixels and " << int(onScreen * 100)
                         << " % of the screen's pixels at its place show what its widgets draw";
    editor->close();
}
