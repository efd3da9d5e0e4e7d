#include "tests/shell/sweep/TextLegibility.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QWidget>
#include <gtest/gtest.h>

namespace talvorn::testing {
namespace {

// A white window holding one label in `ink`, as the sweep grabs it.
struct LabelWindow {
    explicit LabelWindow(const QColor& ink, int pixelSize = 13) {
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.resize(240, 60);
        label = new QLabel(QStringLiteral("Your computer sleeps as usual"), &window);
        QPalette ink_ = label->palette();
        ink_.setColor(QPalette::WindowText, ink);
        label->setPalette(ink_);
        QFont font = label->font();
        font.setPixelSize(pixelSize);
        label->setFont(font);
        label->setGeometry(10, 10, 220, 30);
        // Shown, as the sweep's windows are: only what is on screen is measured.
        window.show();
    }
    QStringList faults() { return TextLegibility::contrastFaults(window, window.grab().toImage(), QStringLiteral("here")); }

    QWidget window;
    QLabel* label = nullptr;
};

TEST(TextLegibilityTest, ContrastIsMeasuredAsWcagDoes) {
    EXPECT_NEAR(TextLegibility::contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(TextLegibility::contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
    // Pure blue on dark grey: the links the sweep was first asked to find.
    EXPECT_LT(TextLegibility::contrastRatio(QColor(0, 0, 255), QColor(0x32, 0x32, 0x32)), 2.0);
    QFont body;
    body.setPixelSize(13);
    EXPECT_EQ(TextLegibility::requiredRatio(body), 4.5);
    QFont title;
    title.setPixelSize(24);
    EXPECT_EQ(TextLegibility::requiredRatio(title), 3.0);
}

TEST(TextLegibilityTest, AFaintTextFailsAndAReadableOnePasses) {
    struct Case {
        const char* name;
        QColor ink;
        int pixelSize;
        bool fails;
    };
    const Case cases[] = {
        {"black body text", Qt::black, 13, false},
        {"grey at 4.6:1", QColor(0x75, 0x75, 0x75), 13, false},
        {"grey at 3:1", QColor(0x94, 0x94, 0x94), 13, true},
        {"the same grey as a large title", QColor(0x94, 0x94, 0x94), 26, false},
        {"the old accent on white", QColor(0x00, 0x7A, 0xFF), 13, true},
        {"the kit's link colour", KitSystemColors::link().light, 13, false},
    };
    for (const Case& c : cases) {
        LabelWindow shown(c.ink, c.pixelSize);
        const QStringList faults = shown.faults();
        EXPECT_EQ(!faults.isEmpty(), c.fails) << c.name << ": " << faults.join(QLatin1Char('\n')).toStdString();
    }
    // A disabled control is not held to it.
    LabelWindow disabled(QColor(0xc0, 0xc0, 0xc0));
    disabled.label->setEnabled(false);
    EXPECT_TRUE(disabled.faults().isEmpty());
}

// The top few pixels of a line at a scroll view's lower edge hold no ink: what is measured there is the
// card behind it, at 1:1, whatever the text's colour.
TEST(TextLegibilityTest, ATextTheViewShowsLessThanALineOfIsNotMeasured) {
    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(240, 100);
    QScrollArea scroll(&window);
    scroll.setFrameShape(QFrame::NoFrame);
    scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    body->setAutoFillBackground(true);
    body->setPalette(palette);
    body->resize(220, 200);
    auto* text = new KitText(QStringLiteral("Nothing here yet."), KitFont::make(13, QFont::Normal), KitSystemColors::label(), body);
    text->setGeometry(0, 60, 200, text->minimumSizeHint().height());
    scroll.setWidget(body);
    window.show();
    // A faint ink fails wherever a line of it is in view.
    text->setColor(AdaptiveColor::fixed(QColor(0xd8, 0xd8, 0xd8)));
    for (const auto& [height, measured] : {std::pair{100, true}, std::pair{63, false}}) {
        scroll.setGeometry(0, 0, 220, height);
        const QStringList faults = TextLegibility::contrastFaults(window, window.grab().toImage(), QStringLiteral("page"));
        EXPECT_EQ(!faults.isEmpty(), measured) << height << " high: " << faults.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(TextLegibilityTest, ALineGivenLessThanItsHeightIsClipped) {
    QWidget window;
    window.resize(240, 80);
    auto* heading = new KitText(QStringLiteral("Clipboard"), KitFont::make(13, QFont::DemiBold), KitSystemColors::label(),
                                &window);
    heading->setMaxLines(1);
    auto* label = new QLabel(QStringLiteral("Copies stay as they are"), &window);
    heading->setGeometry(0, 0, 200, heading->minimumSizeHint().height());
    label->setGeometry(0, 30, 200, label->fontMetrics().height());
    EXPECT_TRUE(TextLegibility::clippingFaults(window, QStringLiteral("tile")).isEmpty());

    heading->setGeometry(0, 0, 200, heading->minimumSizeHint().height() - 4);
    label->setGeometry(0, 30, 200, label->fontMetrics().height() - 4);
    const QStringList faults = TextLegibility::clippingFaults(window, QStringLiteral("tile"));
    ASSERT_EQ(faults.size(), 2) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(faults.join(QLatin1Char('\n')).contains(QStringLiteral("the text “Clipboard” is clipped")));
}

// A caption given the height of its two lines inside a tile one line too low loses its second line
// all the same; a text scrolled partly out of a scroll area's view is the user's scrolling.
TEST(TextLegibilityTest, ALineCutAwayByWhatHoldsItIsClippedButNotByScrolling) {
    QWidget window;
    window.resize(240, 200);
    auto* tile = new QWidget(&window);
    auto* caption = new KitText(QStringLiteral("Battery · Waiting for a reading"), KitFont::make(11, QFont::Normal),
                                KitSystemColors::secondaryLabel(), tile);
    caption->setMaxLines(2);
    const int width = caption->sizeHint().width() * 2 / 3;
    const int twoLines = caption->heightForWidth(width);
    ASSERT_GT(twoLines, caption->minimumSizeHint().height()) << "the caption wraps at two thirds of its width";
    caption->setGeometry(0, 0, width, twoLines);
    tile->setGeometry(0, 0, width, twoLines);
    EXPECT_TRUE(TextLegibility::clippingFaults(window, QStringLiteral("panel")).isEmpty());
    tile->setGeometry(0, 0, width, twoLines / 2);
    const QStringList faults = TextLegibility::clippingFaults(window, QStringLiteral("panel"));
    ASSERT_EQ(faults.size(), 1) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(faults[0].contains(QStringLiteral("is cut by what holds it"))) << faults[0].toStdString();

    QScrollArea scroll(&window);
    scroll.setGeometry(0, 100, width + 20, twoLines / 2);
    auto* body = new QWidget;
    body->resize(width, 3 * twoLines);
    (new KitText(caption->text(), caption->font(), KitSystemColors::secondaryLabel(), body))->setGeometry(0, 0, width, twoLines);
    scroll.setWidget(body);
    tile->hide();
    EXPECT_TRUE(TextLegibility::clippingFaults(window, QStringLiteral("panel")).isEmpty());
}

} // namespace
} // namespace talvorn::testing
