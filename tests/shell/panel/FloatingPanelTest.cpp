#include "TALVORN/shell/panel/FloatingPanel.h"

#include "platform/testing/FakeWindowSystem.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace talvorn {
namespace {

// Content whose preferred size the test sets.
class SizedContent final : public QWidget {
public:
    explicit SizedContent(QSize size) : m_size(size) {}
    QSize sizeHint() const override { return m_size; }
    void setPreferred(QSize size) {
        m_size = size;
        updateGeometry();
    }

private:
    QSize m_size;
};

RoundedPanelBody::Appearance opaque() {
    return {.reduceTransparency = true, .compositorRunning = false};
}

TEST(FloatingPanelTest, FitsTheContentWithinTheScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const int visible = screen->availableGeometry().height();
    struct Case {
        QSizeF content;
        QSize panel;
    };
    for (const Case& c : {Case{{300, 200}, {300, 200}}, Case{{80.2, 30}, {120, 60}}, Case{{360.4, 99.1}, {361, 100}},
                          Case{{360, 5000}, {360, visible - 24}}})
        EXPECT_EQ(FloatingPanel::fittedPanelHeight(screen, c.content), c.panel) << c.content.width();

    FloatingPanel panel(new SizedContent({300, 200}), 22, opaque());
    EXPECT_EQ(panel.size(), QSize(300, 200));
}

TEST(FloatingPanelTest, PlacesItselfUnderOrAboveTheAnchorInsideTheArea) {
    FloatingPanel panel(new SizedContent({300, 200}), 22, opaque());
    // Without a screen the area is 1440 x 900 at the origin.
    struct Case {
        QRect anchor;
        QRect frame;
        std::optional<int> top;
        std::optional<int> bottom;
    };
    const Case cases[] = {
        // Centred under a tray at the top.
        {{700, 0, 20, 24}, {560, 30, 300, 200}, 30, std::nullopt},
        // Near the right edge: ends 8 points inside it; near the left: starts 8 points inside.
        {{1430, 0, 10, 24}, {1132, 30, 300, 200}, 30, std::nullopt},
        {{0, 0, 10, 24}, {8, 30, 300, 200}, 30, std::nullopt},
        // An anchor above the area pins the top edge to the area's top.
        {{700, -100, 20, 24}, {560, 0, 300, 200}, 0, std::nullopt},
        // A tray at the bottom: the panel opens above it.
        {{700, 876, 20, 24}, {560, 670, 300, 200}, std::nullopt, 870},
    };
    for (const Case& c : cases) {
        panel.position(nullptr, c.anchor);
        EXPECT_EQ(panel.geometry(), c.frame) << c.anchor.x() << "," << c.anchor.y();
        EXPECT_EQ(panel.topEdge(), c.top);
        EXPECT_EQ(panel.bottomEdge(), c.bottom);
        EXPECT_EQ(panel.bounds(), QRect(0, 0, 1440, 900));
    }
}

TEST(FloatingPanelTest, FollowsTheContentKeepingItsEdgeAndCentre) {
    auto* content = new SizedContent({300, 200});
    FloatingPanel panel(content, 22, opaque());
    panel.position(nullptr, QRect(700, 0, 20, 24));
    panel.show();

    content->setPreferred({200, 420});
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.geometry() == QRect(610, 30, 200, 420); }, 3000)) << "QRect(610, 30, 200, 420)";

    // Opened above a bottom tray, it grows upwards.
    panel.position(nullptr, QRect(700, 876, 20, 24));
    content->setPreferred({200, 500});
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.geometry() == QRect(610, 370, 200, 500); }, 3000)) << "QRect(610, 370, 200, 500)";
}

TEST(FloatingPanelTest, ClosesOnceAndTellsItsOwner) {
    auto* content = new QWidget;
    content->setFocusPolicy(Qt::StrongFocus);
    new QVBoxLayout(content);
    FloatingPanel panel(content, 22, opaque());
    int closes = 0;
    panel.onClose = [&closes] { ++closes; };

    panel.close();
    EXPECT_EQ(closes, 0) << "closing a hidden panel does nothing";

    panel.show();
    panel.close();
    panel.close();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(panel.isVisible());

    panel.show();
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isActiveWindow(); }, 3000));
    content->setFocus();
    QTest::keyClick(content, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(panel.isVisible()) << "Shift-Escape belongs to the content";
    QTest::keyClick(content, Qt::Key_Escape);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(closes, 2);
}

TEST(FloatingPanelTest, ClosesWhenAnotherWindowBecomesActive) {
    FloatingPanel panel(new SizedContent({300, 200}), 22, opaque());
    int closes = 0;
    panel.onClose = [&closes] { ++closes; };
    panel.show();
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isActiveWindow(); }, 3000));

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.isVisible(); }, 3000));
    EXPECT_EQ(closes, 1);
}

// Qt can report the panel inactive while the server still sends it the keys (it ends an activation on
// its own a moment after another of our windows lost the focus): the panel stays until the server too
// says the keyboard went elsewhere.
TEST(FloatingPanelTest, StaysWhileTheServerStillGivesItTheKeyboard) {
    platform::FakeWindowSystem windows;
    FloatingPanel panel(new SizedContent({300, 200}), 22, opaque());
    panel.windowSystem = &windows;
    int closes = 0;
    panel.onClose = [&closes] { ++closes; };
    panel.show();
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isActiveWindow(); }, 3000));

    windows.setKeyboardFocus(quint32(panel.winId()));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.isActiveWindow(); }, 3000));
    QTest::qWait(50);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(closes, 0);

    windows.setKeyboardFocus(quint32(other.winId()));
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isActiveWindow(); }, 3000));
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.isVisible(); }, 3000));
    EXPECT_EQ(closes, 1);
}

} // namespace
} // namespace talvorn
