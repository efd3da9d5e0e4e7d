#include "TALVORN/kit/KitAccessibleEvents.h"
#include "TALVORN/kit/KitAccessibleWindows.h"
#include "TALVORN/kit/KitEnterKey.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using namespace talvorn;

namespace {

struct KitEnterKeyTest : ::testing::Test {
    // Installed as KitStyle::apply installs it, and gone with the test.
    std::unique_ptr<KitEnterKey> enter = std::make_unique<KitEnterKey>(*qApp);
    int done = 0;
    QAbstractButton* icon = new V3IconButton("trash", "Remove", KitSystemColors::label());
    KitSwitch* toggle = new KitSwitch;
    QPushButton* plain = new QPushButton("Add");
    QLineEdit* field = new QLineEdit;
    std::unique_ptr<V3SheetFrame> frame;

    void SetUp() override {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        for (QWidget* control : std::initializer_list<QWidget*>{icon, toggle, plain, field}) {
            control->setFocusPolicy(Qt::StrongFocus);
            column->addWidget(control);
        }
        frame = std::make_unique<V3SheetFrame>("Rules", false, std::nullopt, [this] { ++done; }, content);
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }
};

} // namespace

// Return works the focused control as Space does, and only a key no control answered reaches the
// sheet's Done: the focused button is pressed, never Done behind it.
TEST_F(KitEnterKeyTest, ReturnPressesTheFocusedButtonOrSwitchAndNotTheSheetsDone) {
    struct Case {
        QAbstractButton* control;
        Qt::Key key;
    } cases[] = {{icon, Qt::Key_Return}, {plain, Qt::Key_Return}, {plain, Qt::Key_Enter}, {toggle, Qt::Key_Return}};
    for (const Case& c : cases) {
        QSignalSpy clicked(c.control, &QAbstractButton::clicked);
        c.control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(c.control->hasFocus());
        QTest::keyClick(c.control, c.key);
        EXPECT_TRUE(clicked.wait(2000) || clicked.count() == 1) << c.control->metaObject()->className();
        EXPECT_EQ(clicked.count(), 1) << c.control->metaObject()->className();
        EXPECT_EQ(done, 0) << "Return on a focused button pressed the sheet's Done";
    }
    EXPECT_TRUE(toggle->isChecked()) << "Return toggles a switch as Space does";

    // A text field keeps its Return for its own action: the sheet stays open.
    plain->setFocus(Qt::TabFocusReason);
    plain->setEnabled(false);
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(done, 0) << "Return in a field closed the sheet";
    // A stock check box leaves Return to what is around it.
    auto* box = new QCheckBox("Remember");
    box->setParent(field->parentWidget());
    box->show();
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(done, 1);
    // A modified Return is not an activation.
    icon->setFocus(Qt::TabFocusReason);
    QSignalSpy clicked(icon, &QAbstractButton::clicked);
    QTest::keyClick(icon, Qt::Key_Return, Qt::ShiftModifier);
    QTest::qWait(200);
    EXPECT_EQ(clicked.count(), 0);
}

// A bare widget made a window is read as a frame or a dialog named by its title, not as a filler; a
// widget inside a window keeps Qt's reading.
TEST(KitAccessibleWindowsTest, PlainWindowsReadAsFramesOrDialogsWithTheirTitles) {
    KitAccessibleWindows::install();
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    panel.setWindowTitle("Quick Controls");
    QWidget dialog(nullptr, Qt::Dialog);
    dialog.setWindowTitle("Welcome to TALVORN");
    auto* inside = new QWidget(&panel);
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&panel);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->role(), QAccessible::Window);
    EXPECT_EQ(frame->text(QAccessible::Name), "Quick Controls");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&dialog)->role(), QAccessible::Dialog);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&dialog)->text(QAccessible::Name), "Welcome to TALVORN");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(inside)->role(), QAccessible::Client);
    // A class with its own interface keeps it.
    QPushButton button("Add");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&button)->role(), QAccessible::Button);
}

// A window whose title changes (the main window as its page changes) tells a reader its new name, so a
// reader that keeps the names it read calls it by what its title bar shows; a widget inside a window
// is not a window and tells nothing.
TEST(KitAccessibleWindowsTest, AWindowRenamedTellsAReaderItsNewName) {
    KitAccessibleWindows::install();
    QStringList told;
    KitAccessibleEvents::setListener([&told](QAccessibleEvent& event) {
        if (event.type() == QAccessible::NameChanged && event.object() && event.object()->isWidgetType() &&
            static_cast<QWidget*>(event.object())->isWindow())
            told.append(QAccessible::queryAccessibleInterface(event.object())->text(QAccessible::Name));
    });
    const auto stop = qScopeGuard([] { KitAccessibleEvents::setListener({}); });
    QMainWindow main;
    main.setWindowTitle("Home");
    main.show();
    QWidget panel(nullptr, Qt::Tool);
    panel.setWindowTitle("Screenshot saved");
    auto* inside = new QWidget(&panel);
    told.clear();
    main.setWindowTitle("Apps");
    panel.setWindowTitle("Copied");
    inside->setWindowTitle("Not a window");
    EXPECT_EQ(told, (QStringList{"Apps", "Copied"}));
}
