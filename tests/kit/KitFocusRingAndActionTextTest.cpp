/*
 * Pins which control the keyboard focus ring surrounds as Tab and the mouse move through a window,
 * and checks that ampersands in menu texts survive Qt's mnemonic rules. The ring tests lay kit and
 * stock controls in a row, put them in a window from shotHost() and wait for it to become active,
 * as keyboard focus needs an active window. They then send one key or click at a time, run the
 * pending events and ask ring.control() which control is ringed. The first test also looks for
 * accent-coloured pixels in a grab of the window, so a ring that is reported but not painted fails
 * too.
 */
#include "TALVORN/kit/KitActionText.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFocusRing.h"
#include "TALVORN/kit/KitSearchField.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/V3Palette.h"
#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace talvorn;
using namespace talvorn::testing;

namespace {

// How many pixels of `image` within `band` have the colour of `color`.
int pixelsOf(const QImage& image, const QRect& band, const QColor& color) {
    int count = 0;
    // QRect::bottom() and right() are the last row and column inside the rectangle, hence `<=`. A
    // band 2 high from y = 10 covers rows 10 and 11.
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Each channel may be off by up to 23, so pixels blended slightly with what lies
            // behind still count: an accent channel of 200 accepts 177 to 223.
            count += std::abs(pixel.red() - color.red()) < 24 && std::abs(pixel.green() - color.green()) < 24 &&
                             std::abs(pixel.blue() - color.blue()) < 24
                         ? 1
                         : 0;
        }
    return count;
}

} // namespace

// Focus starts on the text field, so four Tabs go once round the row and a fifth returns to the
// first button, where the click is made.
TEST(KitFocusRingTest, TabShowsAClearRingAroundEveryKitControlAndAClickHidesIt) {
    // Declared before the window, so the ring is still there while the window and its controls are
    // destroyed.
    KitFocusRing ring(*qApp);
    // Held by a bare pointer only until shotHost() puts it in its layout; from then on the
    // returned window owns it and the controls.
    auto* host = new QWidget;
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    auto* bordered = new KitBorderedButton("Record Shortcut");
    auto* stock = new QPushButton("Choose…");
    auto* toggle = new KitSwitch;
    auto* field = new QLineEdit;
    for (QWidget* widget : {static_cast<QWidget*>(bordered), static_cast<QWidget*>(stock),
                            static_cast<QWidget*>(toggle), static_cast<QWidget*>(field)})
        layout->addWidget(widget);
    auto window = shotHost(host, 520);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The last control in the row takes the focus, so the first Tab wraps round to the bordered
    // button.
    field->setFocus(Qt::OtherFocusReason);

    // Tab walks the controls; each shows the ring just outside it, on every side.
    const QColor accent = V3Palette::accent().resolve(lightAppearance());
    for (QWidget* control : {static_cast<QWidget*>(bordered), static_cast<QWidget*>(stock),
                             static_cast<QWidget*>(toggle)}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), control);
        ASSERT_EQ(ring.control(), control) << control->metaObject()->className();
        const QImage shot = window->grab().toImage();
        // geometry() is relative to the control's parent, while the grab starts at the window's
        // corner, so the rectangle is moved by the parent's place in the window.
        const QRect around = control->geometry().translated(control->parentWidget()->mapTo(window.get(), QPoint()));
        // The band leaves out 8 px at each end, so the corners don't count. For a control 120 px
        // wide it is 104 px wide, and more than 52 accent pixels are asked for.
        const QRect above(around.left() + 8, around.top() - KitFocusRing::outset, around.width() - 16, 2);
        // bottom() is the control's own last row, so the first row outside it is one further down.
        const QRect below(around.left() + 8, around.bottom() + 1, around.width() - 16, KitFocusRing::outset);
        EXPECT_GT(pixelsOf(shot, above, accent), above.width() / 2) << control->metaObject()->className();
        EXPECT_GT(pixelsOf(shot, below, accent), below.width() / 2) << control->metaObject()->className();
        if (control == bordered) {
            writeShot(*window, "kit-focus-ring-light");
            KitEnvironment::setAppearance(window.get(), darkAppearance());
            writeShot(*window, "kit-focus-ring-dark");
            // The accent was resolved for the light appearance, so the window has to be light
            // again before the next control's grab is compared with it.
            KitEnvironment::setAppearance(window.get(), lightAppearance());
        }
    }

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(ring.control(), nullptr) << "a text field shows its caret, not a ring";

    QTest::keyClick(field, Qt::Key_Tab);
    QCoreApplication::processEvents();
    ASSERT_EQ(ring.control(), bordered);
    // The click lands on the control that is already ringed, so the ring has to go without the
    // focus moving to another control.
    QTest::mouseClick(bordered, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(ring.control(), nullptr) << "a click hides the ring";
}

// A search field's own field is frameless inside its well, so it shows no more than a caret: the
// ring goes around the well, and leaves with the keys.
TEST(KitFocusRingTest, ASearchFieldReachedByTabIsRingedAroundItsWell) {
    KitFocusRing ring(*qApp);
    auto* host = new QWidget;
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* button = new QPushButton("Choose…");
    auto* search = new KitSearchField("Search", "Search");
    layout->addWidget(button);
    layout->addWidget(search);
    auto window = shotHost(host, 420);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    button->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(button, Qt::Key_Tab);
    QCoreApplication::processEvents();
    // The focus goes to a widget inside the search field, not to the search field itself, so
    // ancestry is checked here while the ring names the outer control.
    ASSERT_TRUE(search->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(ring.control(), search);
    // A single Tab leads out of the empty search field and wraps to the button, so the field takes
    // up one tab stop.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), button);
    EXPECT_EQ(ring.control(), button);
}

// Qt takes a single & in an action's text as the mark of a mnemonic and && as a written ampersand,
// so literal() doubles each one.
TEST(KitActionTextTest, AmpersandsInMenuTextsShowAsWritten) {
    EXPECT_EQ(KitActionText::literal("Profiles & Details…"), "Profiles && Details…");
    // Text that is already doubled is doubled again, so literal() must be applied just once to a
    // raw text.
    EXPECT_EQ(KitActionText::literal("&&"), "&&&&");
    EXPECT_EQ(KitActionText::literal("Plain"), "Plain");
    QMenu menu;
    QAction* action = menu.addAction(KitActionText::literal("Tom & Jerry"));
    // With no icon text set, Qt derives it from the action's text with the mnemonic marks taken
    // out, which shows how the escaped text is read.
    EXPECT_EQ(action->iconText(), "Tom & Jerry") << "Qt reads no mnemonic from the escaped text";
}
