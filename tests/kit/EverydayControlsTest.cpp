#include "TALVORN/kit/KitBezel.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitForm.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSearchField.h"
#include "TALVORN/kit/KitStepper.h"
#include "TALVORN/kit/KitStyle.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/KitTextField.h"
#include "TALVORN/kit/V3Palette.h"
#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace talvorn;
using namespace talvorn::testing;

namespace {

QWidget* row(std::initializer_list<QWidget*> widgets) {
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    layout->addStretch(1);
    return line;
}

QColor pixel(QWidget& widget, QPoint at) {
    return widget.grab().toImage().pixelColor(at);
}

} // namespace

// A reader hears the title the button shows now; a name given of its own stays.
TEST(KitBorderedButtonTest, ItsAccessibleNameFollowsItsTitle) {
    KitBorderedButton edit(QStringLiteral("Edit Controls"));
    EXPECT_EQ(edit.accessibleName(), QStringLiteral("Edit Controls"));
    edit.setText(QStringLiteral("Done"));
    EXPECT_EQ(edit.accessibleName(), QStringLiteral("Done"));
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&edit);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("Done"));

    KitBorderedButton named(QStringLiteral("…"));
    named.setAccessibleName(QStringLiteral("More Actions"));
    named.setText(QStringLiteral("⋯"));
    EXPECT_EQ(named.accessibleName(), QStringLiteral("More Actions"));
}

TEST(KitBorderedButtonTest, ItFitsItsTitleAtBothSizesAndAnswersPointerAndKeys) {
    auto* regular = new KitBorderedButton("Choose Folder…");
    auto* small = new KitBorderedButton("Reset", KitBorderedButton::Size::small);
    auto* disabled = new KitBorderedButton("Remove");
    disabled->setEnabled(false);
    auto host = shotHost(row({regular, small, disabled}), 420);
    shootBothAppearances(*host, "bordered-button");

    struct Case {
        KitBorderedButton* button;
        int height;
        int padding;
    };
    for (const Case& c : {Case{regular, 28, 12}, Case{small, 22, 8}}) {
        const int textWidth =
            int(std::ceil(QFontMetricsF(c.button->font()).horizontalAdvance(c.button->text())));
        EXPECT_EQ(c.button->size(), QSize(textWidth + 2 * c.padding, c.height))
            << c.button->text().toStdString();
        EXPECT_EQ(c.button->accessibleName(), c.button->text());
        EXPECT_EQ(c.button->focusPolicy(), Qt::StrongFocus);
    }
    EXPECT_LT(small->font().pixelSize(), regular->font().pixelSize());

    QSignalSpy clicks(regular, &QAbstractButton::clicked);
    QTest::mouseClick(regular, Qt::LeftButton);
    regular->setFocus();
    QTest::keyClick(regular, Qt::Key_Space);
    QTest::keyClick(regular, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&clicks] { return clicks.size() == 3; }, 1000)) << clicks.size();
    QSignalSpy none(disabled, &QAbstractButton::clicked);
    QTest::mouseClick(disabled, Qt::LeftButton);
    EXPECT_EQ(none.size(), 0);
}

TEST(KitBorderedButtonTest, AnAccessoryFollowsTheTitleInsideTheBezelAndItsClicksWorkTheButton) {
    KitBorderedButton button("Capture Bar");
    const int plain = button.sizeHint().width();
    auto* accessory = new QWidget;
    accessory->setFixedSize(40, 17);
    button.setAccessory(accessory);
    EXPECT_EQ(button.sizeHint().width(), plain + KitBorderedButton::accessorySpacing + 40);
    button.resize(button.sizeHint());
    button.show();
    EXPECT_EQ(accessory->geometry(), QRect(button.width() - button.horizontalPadding() - 40, (28 - 17) / 2, 40, 17));
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, accessory->geometry().center());
    EXPECT_EQ(clicks.size(), 1);
    button.setAccessory(nullptr);
    EXPECT_EQ(button.sizeHint().width(), plain);
}

TEST(KitTextFieldTest, FieldsTakeTheirNamesAndTheSearchFieldClearsByButtonAndEscape) {
    auto* field = new KitTextField("Folder name", "Untitled");
    auto* search = new KitSearchField("Search snippets", "Find a snippet by name or text");
    auto* filled = new KitSearchField("Search history", "Find");
    filled->setText("invoice");
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    for (QWidget* widget :
         {static_cast<QWidget*>(field), static_cast<QWidget*>(search), static_cast<QWidget*>(filled)})
        layout->addWidget(widget);
    auto host = shotHost(column, 380);
    shootBothAppearances(*host, "text-fields");

    EXPECT_EQ(field->accessibleName(), "Folder name");
    EXPECT_EQ(field->placeholderText(), "Untitled");
    EXPECT_EQ(field->height(), KitTextField::controlHeight);
    EXPECT_EQ(search->lineEdit()->accessibleName(), "Search snippets");
    EXPECT_EQ(search->lineEdit()->placeholderText(), "Find a snippet by name or text");
    EXPECT_EQ(search->height(), KitSearchField::controlHeight);
    EXPECT_EQ(search->clearButton()->accessibleName(), "Clear search");

    QSignalSpy edits(search, &KitSearchField::textEdited);
    QSignalSpy clears(search, &KitSearchField::clearRequested);
    search->setFocus();
    EXPECT_TRUE(search->lineEdit()->hasFocus()) << "the field takes the focus for its text";
    EXPECT_FALSE(search->clearButton()->isVisible());
    QTest::keyClicks(search->lineEdit(), "ab");
    EXPECT_TRUE(search->clearButton()->isVisible());
    QTest::mouseClick(search->clearButton(), Qt::LeftButton);
    EXPECT_EQ(search->text(), "");
    EXPECT_FALSE(search->clearButton()->isVisible());
    QTest::keyClicks(search->lineEdit(), "c");
    QTest::keyClick(search->lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(search->text(), "");
    const QStringList expected = {"a", "ab", "", "c", ""};
    ASSERT_EQ(edits.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(edits[i][0].toString(), expected[i]) << i;
    EXPECT_EQ(clears.size(), 2);

    edits.clear();
    search->setText("from the caller");
    EXPECT_TRUE(search->clearButton()->isVisible());
    EXPECT_EQ(edits.size(), 0) << "the caller's own text is not reported back";
}

TEST(KitFormTest, LabelsLineUpAndEveryControlStartsAtTheSameEdge) {
    auto* form = new KitForm;
    form->addRow("Name", new KitTextField(QString(), "Untitled"));
    form->addRow("Keep items for", new KitPicker({"1 hour", "1 day", "1 week"}),
                 QString("Older items are removed from the history when the application starts."));
    auto* named = new KitStepper(1, 1000, 1, 200);
    named->setAccessibleName("Maximum items");
    form->addRow("Items", named);
    form->addRow("History", new KitBorderedButton("Clear History…"));
    auto host = shotHost(form, 520);
    shootBothAppearances(*host, "form");

    ASSERT_EQ(form->rowCount(), 4);
    const int labelEdge = form->labelAt(0)->geometry().right();
    const int controlEdge = form->controlAt(0)->geometry().left();
    for (int i = 0; i < form->rowCount(); ++i) {
        EXPECT_EQ(form->labelAt(i)->geometry().right(), labelEdge) << i;
        EXPECT_EQ(form->controlAt(i)->geometry().left(), controlEdge) << i;
        EXPECT_EQ(form->labelAt(i)->visibleLines().size(), 1) << i;
        EXPECT_EQ(form->controlAt(i)->height(), form->controlAt(i)->sizeHint().height()) << i;
        EXPECT_NEAR(form->labelAt(i)->geometry().center().y(), form->controlAt(i)->geometry().center().y(), 1)
            << i;
    }
    EXPECT_GE(controlEdge - labelEdge - 1, KitForm::columnSpacing);
    EXPECT_EQ(form->controlAt(0)->width(), form->width() - controlEdge) << "a text field takes the row";

    KitText* description = form->descriptionAt(1);
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(form->descriptionAt(0), nullptr);
    EXPECT_EQ(description->geometry().left(), controlEdge);
    EXPECT_EQ(description->geometry().top(),
              form->controlAt(1)->geometry().bottom() + 1 + KitForm::descriptionSpacing);
    EXPECT_LT(description->geometry().bottom(), form->controlAt(2)->geometry().top());

    EXPECT_EQ(form->controlAt(1)->accessibleName(), "Keep items for");
    EXPECT_EQ(form->controlAt(1)->accessibleDescription(), *std::optional<QString>(description->text()));
    EXPECT_EQ(named->accessibleName(), "Maximum items") << "a control's own name stays";
}

TEST(KitPickerTest, ItShowsTheChoiceOpensItsMenuAndChoosesByKeyboard) {
    auto* picker = new KitPicker({"1 hour", "1 day", "1 week", "1 year"});
    picker->setAccessibleName("Keep items for");
    picker->setCurrentIndex(1);
    auto* disabled = new KitPicker({"Automatic"});
    disabled->setEnabled(false);
    auto host = shotHost(row({picker, disabled}), 360);
    shootBothAppearances(*host, "picker");

    const QFontMetricsF metrics(picker->font());
    EXPECT_GE(picker->width(), metrics.horizontalAdvance("1 month") + 20) << "the longest choice fits";
    EXPECT_EQ(picker->currentText(), "1 day");

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(picker);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::ComboBox);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Keep items for");
    EXPECT_EQ(accessible->text(QAccessible::Value), "1 day");

    QSignalSpy changes(picker, &KitPicker::currentIndexChanged);
    QSignalSpy activations(picker, &KitPicker::activated);
    picker->setFocus();
    struct Step {
        Qt::Key key;
        int index;
    };
    for (const Step& step :
         {Step{Qt::Key_Down, 2}, Step{Qt::Key_Down, 3}, Step{Qt::Key_Down, 3}, Step{Qt::Key_Up, 2}}) {
        QTest::keyClick(picker, step.key);
        EXPECT_EQ(picker->currentIndex(), step.index);
    }
    EXPECT_EQ(changes.size(), 3);
    EXPECT_EQ(accessible->text(QAccessible::Value), "1 week");

    QTest::keyClick(picker, Qt::Key_Space);
    QMenu* menu = picker->openMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_TRUE(menu->actions()[2]->isChecked());
    EXPECT_EQ(menu->activeAction(), menu->actions()[2]);
    menu->actions()[0]->trigger();
    menu->close();
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_EQ(activations.size(), 4) << "three arrow keys that moved (not the one past the end) and the menu";
    EXPECT_EQ(activations.back()[0].toInt(), 0);

    picker->setCurrentIndex(9);
    EXPECT_EQ(picker->currentIndex(), 0);
}

TEST(KitStepperTest, KeysAndButtonsStepWithinTheBounds) {
    auto* stepper = new KitStepper(1, 24, 1, 8);
    stepper->setAccessibleName("Retention");
    stepper->setSuffix(" h");
    auto* atBound = new KitStepper(0, 100, 5, 100);
    auto host = shotHost(row({stepper, atBound}), 320);
    shootBothAppearances(*host, "stepper");

    EXPECT_EQ(stepper->height(), KitStepper::controlHeight);
    stepper->setFocus();
    struct Step {
        Qt::Key key;
        int value;
    };
    const Step steps[] = {{Qt::Key_Up, 9},      {Qt::Key_Right, 10},   {Qt::Key_Down, 9}, {Qt::Key_Left, 8},
                          {Qt::Key_PageUp, 18}, {Qt::Key_PageUp, 24},  {Qt::Key_Up, 24},  {Qt::Key_Home, 1},
                          {Qt::Key_Down, 1},    {Qt::Key_PageDown, 1}, {Qt::Key_End, 24}};
    for (const Step& step : steps) {
        QTest::keyClick(stepper, step.key);
        EXPECT_EQ(stepper->value(), step.value) << QKeySequence(step.key).toString().toStdString();
    }

    QSignalSpy changes(atBound, &KitStepper::valueChanged);
    QTest::mouseClick(atBound, Qt::LeftButton, {}, atBound->increaseRect().center());
    EXPECT_EQ(atBound->value(), 100);
    QTest::mouseClick(atBound, Qt::LeftButton, {}, atBound->decreaseRect().center());
    EXPECT_EQ(atBound->value(), 95);
    atBound->setValue(-7);
    EXPECT_EQ(atBound->value(), 0);
    EXPECT_EQ(changes.size(), 2);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(stepper);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::SpinBox);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Retention");
    QAccessibleValueInterface* value = accessible->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 24);
    EXPECT_EQ(value->minimumValue().toInt(), 1);
    EXPECT_EQ(value->maximumValue().toInt(), 24);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(stepper->value(), 23);
}

TEST(KitStyleTest, StockButtonsSlidersAndScrollBarsTakeTheKitLook) {
    KitStyle style;
    auto* button = new QPushButton("Stock Button");
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setValue(60);
    slider->setFixedWidth(200);
    auto* bar = new QScrollBar(Qt::Horizontal);
    bar->setRange(0, 300);
    bar->setPageStep(100);
    bar->setFixedWidth(200);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    for (QWidget* widget :
         {static_cast<QWidget*>(button), static_cast<QWidget*>(slider), static_cast<QWidget*>(bar)}) {
        widget->setStyle(&style);
        layout->addWidget(widget, 0, Qt::AlignLeft);
    }
    auto host = shotHost(column, 320);
    shootBothAppearances(*host, "stock-controls-kit-style");

    for (const auto& [appearance, name] :
         {std::pair{lightAppearance(), "light"}, std::pair{darkAppearance(), "dark"}}) {
        KitEnvironment::setAppearance(host.get(), appearance);
        EXPECT_EQ(pixel(*button, button->rect().center() + QPoint(0, 8)),
                  KitBezel::fill().resolve(appearance))
            << name << ": a button stands in the bezel";
        const QColor filled = pixel(*slider, QPoint(30, slider->height() / 2));
        EXPECT_EQ(filled, V3Palette::accent().resolve(appearance))
            << name << ": the track is filled to the knob";
    }
    EXPECT_EQ(bar->height(), KitStyle::scrollBarExtent);
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Horizontal;
    option.minimum = 0;
    option.maximum = 300;
    option.pageStep = 100;
    option.sliderPosition = 0;
    EXPECT_TRUE(
        style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, bar).isEmpty());
    const QRect thumb = style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    EXPECT_EQ(thumb, QRect(0, 0, 50, KitStyle::scrollBarExtent))
        << "a quarter of the bar, no arrows before it";
    option.sliderPosition = 300;
    EXPECT_EQ(style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar).right(),
              199);
}

// The chevron a menu bar too narrow for its menus shows is the kit's drawing in the text colour, in
// both orientations, at whatever size the bar asks for.
TEST(KitStyleTest, TheExtensionChevronIsDrawnInTheButtonTextColour) {
    KitStyle style;
    const QColor ink = QApplication::palette().color(QPalette::Active, QPalette::ButtonText);
    for (const QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        for (const int side : {12, 24}) {
            const QImage drawn = style.standardIcon(which).pixmap(side, side).toImage();
            ASSERT_FALSE(drawn.isNull()) << which << " at " << side;
            int inked = 0, other = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) {
                    const QColor pixel = drawn.pixelColor(x, y);
                    if (pixel.alpha() < 128)
                        continue;
                    const bool near = std::abs(pixel.red() - ink.red()) + std::abs(pixel.green() - ink.green()) +
                                          std::abs(pixel.blue() - ink.blue()) <= 24;
                    (near ? inked : other) += 1;
                }
            EXPECT_GT(inked, side / 2) << which << " at " << side;
            EXPECT_EQ(other, 0) << which << " at " << side;
        }
    }
    // Every other stock icon is still Fusion's.
    EXPECT_FALSE(style.standardIcon(QStyle::SP_DialogOkButton).isNull());
}

TEST(KitStyleTest, ProminentAndDefaultButtonsAreTheAccentBehindAWhiteLabelInBothAppearances) {
    KitStyle style;
    auto* marked = new QPushButton("Stay Awake until 17:30");
    KitStyle::setProminent(*marked);
    auto* byDefault = new QPushButton("Save");
    byDefault->setDefault(true);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    for (QPushButton* button : {marked, byDefault}) {
        button->setStyle(&style);
        button->setMinimumHeight(28);
        layout->addWidget(button, 0, Qt::AlignLeft);
    }
    auto host = shotHost(column, 320);
    shootBothAppearances(*host, "prominent-buttons-kit-style");

    for (const auto& [appearance, name] :
         {std::pair{lightAppearance(), "light"}, std::pair{darkAppearance(), "dark"}}) {
        KitEnvironment::setAppearance(host.get(), appearance);
        const QColor accent = KitSystemColors::accentFill().resolve(appearance);
        for (QPushButton* button : {marked, byDefault}) {
            const QImage image = button->grab().toImage();
            EXPECT_EQ(image.pixelColor(4, image.height() / 2), accent)
                << name << ", " << button->text().toStdString() << ": the accent fills the button";
            int white = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    white += image.pixelColor(x, y).lightness() > 235 ? 1 : 0;
            EXPECT_GT(white, 20) << name << ", " << button->text().toStdString() << ": the label is white";
        }
    }
}

// The label and the arrow of a menu button keep the padding from the border, with a gap between them;
// a dialog's stock buttons carry no theme icon to crowd their label.
TEST(KitStyleTest, AMenuButtonsArrowKeepsThePaddingAndDialogButtonsHaveNoIcon) {
    KitStyle style;
    QMenu menu;
    menu.addAction(QStringLiteral("Export"));
    auto* button = new QPushButton(QStringLiteral("Transfer Rules"));
    button->setMenu(&menu);
    button->setStyle(&style);
    // White on the accent, so the label's and the arrow's pixels are told from the bezel's at once.
    KitStyle::setProminent(*button);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->addWidget(button, 0, Qt::AlignLeft);
    auto host = shotHost(column, 320);
    writeShot(*host, QStringLiteral("menu-button-kit-style"));
    const QImage image = button->grab().toImage();
    // Columns with a label or arrow pixel, read across the middle third, inside the border's
    // antialiased edge, where no rounded corner shows the window behind.
    const int accent = V3Palette::accent().resolve(lightAppearance()).lightness();
    QList<int> inked;
    for (int x = 2; x < image.width() - 2; ++x) {
        for (int y = image.height() / 3; y < image.height() * 2 / 3; ++y) {
            if (image.pixelColor(x, y).lightness() > accent + 50) {
                inked.append(x);
                break;
            }
        }
    }
    ASSERT_FALSE(inked.isEmpty());
    EXPECT_GE(inked.first(), KitStyle::buttonLabelPadding - 2) << "the label keeps its padding";
    EXPECT_LE(inked.last(), image.width() - KitStyle::buttonLabelPadding + 1) << "the arrow keeps the padding";
    // The arrow is the last run of inked columns; the label ends before the gap ahead of it.
    qsizetype arrowStart = inked.size() - 1;
    while (arrowStart > 0 && inked[arrowStart - 1] == inked[arrowStart] - 1)
        --arrowStart;
    ASSERT_GT(arrowStart, 0);
    EXPECT_GE(inked[arrowStart] - inked[arrowStart - 1] - 1, 3) << "the arrow stands apart from the label";

    // The same for a tool button whose face opens its menu, as "Transfer Rules" does.
    auto* tool = new QToolButton;
    tool->setText(QStringLiteral("Transfer Rules"));
    tool->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tool->setPopupMode(QToolButton::InstantPopup);
    tool->setMenu(&menu);
    tool->setStyle(&style);
    tool->setCheckable(true);
    tool->setChecked(true);
    auto* toolColumn = new QWidget;
    auto* toolLayout = new QVBoxLayout(toolColumn);
    toolLayout->addWidget(tool, 0, Qt::AlignLeft);
    auto toolHost = shotHost(toolColumn, 320);
    const QImage toolImage = tool->grab().toImage();
    int rightmost = -1;
    for (int x = 2; x < toolImage.width() - 2; ++x) {
        for (int y = toolImage.height() / 4; y < toolImage.height() * 3 / 4; ++y) {
            if (toolImage.pixelColor(x, y).lightness() > accent + 50)
                rightmost = x;
        }
    }
    EXPECT_GT(rightmost, toolImage.width() / 2) << "the label and arrow are drawn";
    EXPECT_LE(rightmost, toolImage.width() - KitStyle::buttonLabelPadding + 1) << "the tool button's arrow keeps the padding";

    QDialogButtonBox box;
    box.setStyle(&style);
    box.setStandardButtons(QDialogButtonBox::Close | QDialogButtonBox::Ok);
    for (QAbstractButton* stock : box.buttons())
        EXPECT_TRUE(stock->icon().isNull()) << stock->text().toStdString();
}

TEST(KitStyleTest, ACheckedToggleIsTheAccentBehindAWhiteLabelAndAnUncheckedOneTheBezel) {
    KitStyle style;
    auto* chosen = new QToolButton;
    chosen->setText("Mon");
    chosen->setCheckable(true);
    chosen->setChecked(true);
    auto* other = new QToolButton;
    other->setText("Tue");
    other->setCheckable(true);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    for (QToolButton* button : {chosen, other}) {
        button->setStyle(&style);
        button->setMinimumSize(44, 28);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    auto host = shotHost(row, 320);
    shootBothAppearances(*host, "checked-toggles-kit-style");

    for (const auto& [appearance, name] :
         {std::pair{lightAppearance(), "light"}, std::pair{darkAppearance(), "dark"}}) {
        KitEnvironment::setAppearance(host.get(), appearance);
        const QImage on = chosen->grab().toImage();
        const QImage off = other->grab().toImage();
        EXPECT_EQ(on.pixelColor(4, on.height() / 2), KitSystemColors::accentFill().resolve(appearance))
            << name << ": the accent fills the checked day";
        EXPECT_EQ(off.pixelColor(4, off.height() / 2), KitBezel::fill().resolve(appearance))
            << name << ": an unchecked day stays in the bezel";
        int white = 0;
        for (int y = 0; y < on.height(); ++y)
            for (int x = 0; x < on.width(); ++x)
                white += on.pixelColor(x, y).lightness() > 235 ? 1 : 0;
        EXPECT_GT(white, 10) << name << ": the checked day's label is white";
    }
}

TEST(KitFormTest, NestedStockFormsStartTheirControlsAtOneXPosition) {
    QWidget root;
    auto* outer = new QFormLayout(&root);
    outer->setContentsMargins(24, 0, 24, 0);
    auto* name = new QLineEdit;
    outer->addRow("Name", name);
    // A part of the editor with a form of its own, default margins and a longer label, in a spanning row.
    auto* part = new QWidget;
    auto* inner = new QFormLayout(part);
    auto* start = new QLineEdit;
    inner->addRow("Maximum minutes", start);
    outer->addRow(part);
    auto* when = new QLineEdit;
    outer->addRow("When", when);
    KitForm::alignColumns(root);
    root.resize(480, 200);
    root.show();
    QCoreApplication::processEvents();
    const auto x = [&root](QWidget* control) { return control->mapTo(&root, QPoint(0, 0)).x(); };
    EXPECT_EQ(x(name), x(start));
    EXPECT_EQ(x(when), x(start));
    EXPECT_GT(x(start), 24 + QFontMetrics(start->font()).horizontalAdvance("Maximum"));
}
