/*
 * Drives small kit controls as live widgets and checks what they report about themselves: scale
 * and opacity of a press effect, labels and rectangles of key caps, and the state, signals and
 * accessibility tree of a switch and a segmented control. Appearance settings such as reduced
 * motion are set on a host widget, and the controls parented to it are expected to follow.
 * Expectations are mostly read straight after the triggering call, so they also require the change
 * to happen synchronously. Two tests additionally produce pictures through the shared shot
 * helpers.
 */
#include "TALVORN/shortcuts/KeyCaps.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/V2PressStyle.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3Palette.h"
#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>

using namespace talvorn;

namespace {

// The first field is the same for every shortcut built here, so cases differ only in modifiers and
// label.
KeyboardShortcut shortcut(quint64 modifiers, const QString& label) {
    return KeyboardShortcut{40, label, ShortcutModifiers(modifiers)};
}

// A widget holds at most one graphics effect, so this gives null when there is none or when it is
// of another class. Callers that don't assert on the result rely on the button's constructor
// having installed the style.
V2PressStyle* styleOf(QWidget* button) {
    return qobject_cast<V2PressStyle*>(button->graphicsEffect());
}

} // namespace

TEST(V2PressStyleTest, ADisabledButtonFadesAtFullSize) {
    V3IconButton button("plus", "Add", V3Palette::accent());
    V2PressStyle* style = styleOf(&button);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->opacity(), 1.0);
    button.setEnabled(false);
    EXPECT_EQ(style->opacity(), V2PressStyle::disabledOpacity);
    EXPECT_EQ(style->scale(), 1.0);
}

TEST(V2PressStyleTest, APressShrinksUnlessMotionIsReduced) {
    QWidget host;
    auto* button = new V3IconButton("plus", "Add", V3Palette::accent(), &host);
    host.show();
    // setDown() changes the state without emitting a signal, so pressed() is emitted by hand to
    // set off the style.
    button->setDown(true);
    emit button->pressed();
    // The target is compared, not scale(), because the shrink may still be under way at this
    // moment.
    EXPECT_EQ(styleOf(button)->targetScale(), V2PressStyle::pressedScale);

    auto reduced = talvorn::testing::lightAppearance();
    reduced.reduceMotion = true;
    // The setting goes on the host, not the button, so this also covers the button finding its
    // appearance through its parent.
    KitEnvironment::setAppearance(&host, reduced);
    emit button->pressed();
    EXPECT_EQ(styleOf(button)->targetScale(), 1.0);
    EXPECT_EQ(styleOf(button)->scale(), 1.0); // at once, not animated
}

TEST(KeyCapsTest, CapsComeInTheFixedModifierOrder) {
    const quint64 all = ShortcutModifiers::command | ShortcutModifiers::shift | ShortcutModifiers::option |
                        ShortcutModifiers::control;
    // The modifiers are OR-ed into one number, which carries no order of its own; the caps' order
    // has to come from KeyCaps. Command reads as "Super" and option as "Alt".
    KeyCaps caps(shortcut(all, "K"), false);
    EXPECT_EQ(caps.parts(), QStringList({"Ctrl", "Alt", "Shift", "Super", "K"}));
    EXPECT_EQ(caps.accessibleName(), "Shortcut Ctrl+Alt+Shift+Super+K");
    EXPECT_EQ(caps.toolTip(), "Shortcut: Ctrl+Alt+Shift+Super+K");
    EXPECT_EQ(KeyCaps::parts(shortcut(0, "F5")), QStringList({"F5"}));
}

TEST(KeyCapsTest, CapSizesFollowTheirLabels) {
    const KeyCaps single(shortcut(ShortcutModifiers::command, "K"), false);
    const QList<QRectF> singleRects = single.capRects();
    ASSERT_EQ(singleRects.size(), 2);
    EXPECT_EQ(singleRects[1].size(), QSizeF(KeyCaps::minimumCapWidth, KeyCaps::minimumCapHeight));
    // QRectF::right() is exactly left plus width, without the off-by-one of QRect, so the
    // difference is the bare gap.
    EXPECT_EQ(singleRects[1].left() - singleRects[0].right(), KeyCaps::capSpacing);

    const KeyCaps wide(shortcut(0, "F12"), false);
    const KeyCaps tight(shortcut(0, "W"), false);
    // "F12" has more than one character: 3 points of padding at each side.
    const qreal textWidth = QFontMetricsF(wide.font()).horizontalAdvance("F12");
    // A lower bound with 8 to spare rather than an exact width: a text measuring 24 would need a
    // cap of at least 24 + 6 - 8 = 22.
    EXPECT_GE(wide.capRects()[0].width(), textWidth + 2 * KeyCaps::wideCapPadding - 8);
    EXPECT_GT(wide.capRects()[0].width(), tight.capRects()[0].width());

    // An empty label still gets its cap, at the minimum size.
    const KeyCaps empty(shortcut(ShortcutModifiers::option, ""), true);
    // One cap for the modifier and one for the empty label, so index 1 is the empty one.
    ASSERT_EQ(empty.capRects().size(), 2);
    EXPECT_EQ(empty.capRects()[1].size(), QSizeF(KeyCaps::minimumCapWidth, KeyCaps::minimumCapHeight));
}

TEST(KitControlsTest, TheSwitchTogglesOnClickAndSlidesAtOnceWithReducedMotion) {
    QWidget host;
    auto reduced = talvorn::testing::lightAppearance();
    reduced.reduceMotion = true;
    KitEnvironment::setAppearance(&host, reduced);
    auto* toggle = new KitSwitch(KitSwitch::Size::small, &host);
    host.show();
    EXPECT_EQ(toggle->sizeHint(), QSize(30, 18));
    QSignalSpy toggled(toggle, &KitSwitch::toggled);
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle->isChecked());
    // Read right after the click with no wait, so a knob still sliding would fail here.
    EXPECT_EQ(toggle->knobPosition(), 1.0);
    EXPECT_EQ(toggled.count(), 1);
    toggle->setEnabled(false);
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle->isChecked());
}

// A screen reader turns a switch with its toggle action; what follows the switch listens for its click.
TEST(KitControlsTest, TheSwitchReadsAsANamedCheckBoxAndItsToggleActionClicksIt) {
    QWidget host;
    auto* toggle = new KitSwitch(KitSwitch::Size::small, &host);
    toggle->setAccessibleName(QStringLiteral("Island"));
    host.show();
    // setChecked() would emit toggled() but not clicked(), so this spy tells a real click from a
    // mere change of state.
    QSignalSpy clicked(toggle, &QAbstractButton::clicked);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(toggle);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::CheckBox);
    EXPECT_EQ(read->text(QAccessible::Name), "Island");
    EXPECT_TRUE(read->state().checkable);
    QAccessibleActionInterface* actions = read->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_FALSE(actions->actionNames().isEmpty());
    EXPECT_EQ(actions->actionNames().first(), QAccessibleActionInterface::toggleAction());
    actions->doAction(actions->actionNames().first());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(read->state().checked);
    ASSERT_EQ(clicked.count(), 1);
    // The argument of clicked() is the state after the click, hence true.
    EXPECT_TRUE(clicked.first().first().toBool());
    // A switch that cannot be used offers nothing to do.
    toggle->setEnabled(false);
    // The same interface is asked again, so the action names must follow the current enabled state
    // and not be fixed at creation.
    EXPECT_FALSE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    // Calling the action anyway, though it is no longer offered, must leave both state and click
    // count alone.
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(clicked.count(), 1);
}

TEST(KitControlsTest, TheSegmentedControlChoosesByClickAndArrowKeys) {
    KitSegmentedControl control({"All", "Assigned", "Conflicts"});
    control.show();
    QSignalSpy changed(&control, &KitSegmentedControl::currentIndexChanged);
    QTest::mouseClick(&control, Qt::LeftButton, {}, control.segmentRect(2).center().toPoint());
    EXPECT_EQ(control.currentIndex(), 2);
    QTest::keyClick(&control, Qt::Key_Right); // already the last
    EXPECT_EQ(control.currentIndex(), 2);
    QTest::keyClick(&control, Qt::Key_Left);
    EXPECT_EQ(control.currentIndex(), 1);
    // Out of range for three segments, and ignored rather than clamped: clamping would have moved
    // the choice to 2.
    control.setCurrentIndex(7);
    EXPECT_EQ(control.currentIndex(), 1);
    // Two real changes, the click to 2 and Left to 1. Right at the last segment and the rejected 7
    // emit nothing.
    EXPECT_EQ(changed.count(), 2);
}

TEST(KitControlsTest, TheSegmentedControlKeepsItsNameAndExposesEachSegment) {
    KitSegmentedControl control({"All", "Assigned", "Conflicts"});
    control.setAccessibleName("Show");
    control.show();
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&control);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->childCount(), 3);
    const QStringList titles = {"All", "Assigned", "Conflicts"};
    // Each choice is checked against all three segments, so one that stays checked after losing
    // the choice is caught.
    for (int chosen : {0, 2, 1}) {
        control.setCurrentIndex(chosen);
        EXPECT_EQ(group->text(QAccessible::Name), "Show") << "a choice never renames the control";
        for (int i = 0; i < 3; ++i) {
            QAccessibleInterface* segment = group->child(i);
            ASSERT_NE(segment, nullptr);
            EXPECT_EQ(segment->text(QAccessible::Name), titles[i]);
            EXPECT_EQ(segment->role(), QAccessible::RadioButton);
            EXPECT_EQ(segment->state().checked, i == chosen) << "segment " << i << ", chosen " << chosen;
            EXPECT_EQ(segment->parent(), group);
            // Compared by identity: child() has to hand out the same interface that parent, index
            // and position lookups know.
            EXPECT_EQ(group->indexOfChild(segment), i);
            // rect() and childAt() both use screen coordinates, so the centre can be passed on
            // unconverted.
            EXPECT_EQ(group->childAt(segment->rect().center().x(), segment->rect().center().y()), segment);
        }
    }
    // The loop ended with segment 1 chosen, so pressing segment 2 is a visible change.
    QAccessibleActionInterface* press = group->child(2)->actionInterface();
    ASSERT_NE(press, nullptr);
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(control.currentIndex(), 2);
}

TEST(KeyCapsTest, ControlsInBothAppearances) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    auto* caps = new KeyCaps(
        shortcut(ShortcutModifiers::control | ShortcutModifiers::option | ShortcutModifiers::command, "←"),
        false);
    layout->addWidget(caps);
    layout->addWidget(new KeyCaps(shortcut(ShortcutModifiers::shift, "F12"), false));
    auto* on = new KitSwitch;
    on->setChecked(true);
    layout->addWidget(on);
    layout->addWidget(new KitSwitch(KitSwitch::Size::small));
    layout->addWidget(new KitSegmentedControl({"All", "Assigned", "Conflicts"}));
    auto* disabled = new V3IconButton("trash", "Remove", V3Palette::red());
    disabled->setEnabled(false);
    layout->addWidget(new V3IconButton("plus", "Add", V3Palette::accent()));
    layout->addWidget(disabled);
    // The stretch takes up spare width, so the controls are not spread across the 560-wide host.
    layout->addStretch(1);
    auto host = talvorn::testing::shotHost(row, 560);
    talvorn::testing::shootBothAppearances(*host, "controls");
    // Three modifiers plus the key give four caps; the height below shows they fit on a single
    // line.
    EXPECT_EQ(caps->parts().size(), 4);
    EXPECT_EQ(caps->height(), static_cast<int>(KeyCaps::minimumCapHeight));
    EXPECT_EQ(disabled->size(), QSize(30, 30));
}

TEST(KeyCapsTest, KeysAreNamedInWordsAndANarrowRowWrapsInsteadOfCutting) {
    const unsigned all = ShortcutModifiers::control | ShortcutModifiers::option | ShortcutModifiers::command;
    // Key symbols are paired with the words shown for them; the left arrow has no word and passes
    // through unchanged.
    const struct {
        const char* stored;
        const char* shown;
    } keys[] = {{"↩", "Return"}, {"⇥", "Tab"}, {"⌫", "Backspace"}, {"⎋", "Esc"}, {"⌦", "Delete"}, {"←", "←"}};
    for (const auto& key : keys) {
        const KeyboardShortcut stored = shortcut(all, key.stored);
        EXPECT_EQ(KeyCaps::parts(stored).last(), QString::fromUtf8(key.shown));
        EXPECT_EQ(stored.displayText(), QStringLiteral("Ctrl+Alt+Super+") + QString::fromUtf8(key.shown));
        // The naming happens only on display, so building the caps or the text must not rewrite
        // the label.
        EXPECT_EQ(stored.keyLabel, QString::fromUtf8(key.stored)) << "the record keeps its stored form";
    }

    KeyCaps caps(shortcut(all, "↩"), false);
    const int oneLine = caps.sizeHint().height();
    const int narrow = caps.sizeHint().width() / 2;
    // Guards the checks below: under the minimum width, a cap could pass the edge however the row
    // wraps.
    ASSERT_GE(narrow, caps.minimumSizeHint().width());
    EXPECT_GT(caps.heightForWidth(narrow), oneLine) << "the caps wrap onto a second line";
    // The rectangles are worked out for the width passed in, before the widget itself is resized.
    for (const QRectF& cap : caps.capRects(narrow))
        EXPECT_LE(cap.right(), narrow) << "no cap passes the row's width";
    caps.resize(narrow, caps.heightForWidth(narrow));
    talvorn::testing::writeShot(caps, "kit-keycaps-wrapped-light");
}
