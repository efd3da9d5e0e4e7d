/*
 * Checks the kit's buttons, orbs, rings and text widgets by their size hints, resolved colours,
 * drawn pixels and the events they cause. Widgets are built in code, placed in a host or window
 * where layout matters, and compared with figures worked out from font metrics or with a freshly
 * built widget holding the same content. The ring and text tests also change a widget that has
 * already been drawn or measured, so that results kept from before would show. Those tests depend
 * on order: measure or paint first, let pending events finish, then change and compare.
 */
#include "TALVORN/kit/FittingText.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Orb.h"
#include "TALVORN/kit/V2PressStyle.h"
#include "TALVORN/kit/V2Ring.h"
#include "TALVORN/kit/V3Palette.h"
#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <limits>

using namespace talvorn;
using namespace talvorn::testing;

TEST(V2ButtonTest, IsAsWideAsItsContentPlusFortyAndAtLeastFortyFourHigh) {
    const QFontMetricsF metrics(V2Button::labelFont());
    V2Button plain("Start", std::nullopt, V2Button::Role::normal, V3Palette::accent());
    // The text advance is rounded up before the 40 is added, so an advance of 33.2 gives 34 + 40 =
    // 74 and the label is not cut by a fraction of a pixel.
    EXPECT_EQ(plain.sizeHint().width(), static_cast<int>(std::ceil(metrics.horizontalAdvance("Start"))) + 40);
    EXPECT_EQ(plain.sizeHint().height(), 44);
    EXPECT_EQ(V2Button::labelFont().pixelSize(), 15);

    const QString longTitle = "Keep this Mac awake until every download has finished";
    V2Button wide(longTitle, QString("bolt.fill"), V2Button::Role::primary, V3Palette::accent());
    // Only a lower bound: the symbol and its gap must add more than 6 to the label and padding,
    // while the exact symbol width is left open.
    EXPECT_GT(wide.sizeHint().width(), static_cast<int>(metrics.horizontalAdvance(longTitle)) + 40 + 6);
    EXPECT_EQ(wide.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

TEST(V2ButtonTest, TheRoleDecidesTheColoursAndAPrimaryButtonFillsWithItsTint) {
    EXPECT_EQ(V2Button::fill(V2Button::Role::normal), V3Palette::track());
    EXPECT_EQ(V2Button::content(V2Button::Role::normal), KitSystemColors::label());
    // The accent deepened so its white label reads at 4.5:1.
    EXPECT_EQ(V2Button::fill(V2Button::Role::primary), KitSystemColors::accentFill());
    EXPECT_EQ(V2Button::fill(V2Button::Role::primary, V3Palette::accent()), KitSystemColors::accentFill());
    EXPECT_EQ(V2Button::content(V2Button::Role::primary), V3Palette::white());
    EXPECT_EQ(V2Button::fill(V2Button::Role::destructive), V3Palette::red().withOpacity(0.15));
    EXPECT_EQ(V2Button::content(V2Button::Role::destructive), V3Palette::red());

    const auto light = lightAppearance();
    // Samples 6 pixels in from the left at half height, in the padding ahead of the content, so
    // that the pixel shows the fill and not a letter.
    const auto colourAt = [](V2Button& button) {
        button.resize(button.sizeHint());
        return button.grab().toImage().pixelColor(6, button.height() / 2);
    };
    // Normal and destructive buttons keep their role's look whatever the tint.
    V2Button red("Stop", std::nullopt, V2Button::Role::normal, V3Palette::red());
    V2Button green("Stop", std::nullopt, V2Button::Role::normal, V3Palette::green());
    // Both have the same title, role and size, so the tint is the only thing that could make the
    // two images differ.
    red.resize(red.sizeHint());
    green.resize(green.sizeHint());
    EXPECT_EQ(red.grab().toImage(), green.grab().toImage()) << "a normal button drew its tint";
    // A red primary button is red (Stop & Save), not the accent, and white reads on it at 4.5:1.
    V2Button stop("Stop & Save", QString("stop.fill"), V2Button::Role::primary, V3Palette::red());
    V2Button start("Start", std::nullopt, V2Button::Role::primary, V3Palette::accent());
    const QColor stopFill = colourAt(stop);
    EXPECT_GT(stopFill.red(), 150);
    EXPECT_LT(stopFill.blue(), 80);
    EXPECT_EQ(colourAt(start), KitSystemColors::accentFill().resolve(light));
    // Each tint is tried in its four variants, light and dark at normal and high contrast, because
    // a fill deepened for one of them may still be too pale in another.
    for (const auto& tint : {V3Palette::red(), V3Palette::green(), V3Palette::orange(), KitSystemColors::accentFill()}) {
        const AdaptiveColor fill = V2Button::fill(V2Button::Role::primary, tint);
        for (const QColor& value : {fill.light, fill.dark, fill.lightHighContrast, fill.darkHighContrast})
            EXPECT_GE(KitSystemColors::contrastRatio(value, Qt::white), 4.5) << value.name().toStdString();
    }
    EXPECT_EQ(V2Button::fill(V2Button::Role::primary, KitSystemColors::accentFill()), KitSystemColors::accentFill())
        << "a fill deep enough already is drawn as it is";
}

TEST(V2ButtonTest, ClicksRunTheActionAndDisabledButtonsFade) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    auto* normal = new V2Button("Cancel", std::nullopt, V2Button::Role::normal, V3Palette::accent());
    auto* primary = new V2Button("Start", QString("play.fill"), V2Button::Role::primary, V3Palette::accent());
    auto* destructive =
        new V2Button("Delete", QString("trash"), V2Button::Role::destructive, V3Palette::red());
    auto* disabled = new V2Button("Later", std::nullopt, V2Button::Role::primary, V3Palette::accent());
    disabled->setEnabled(false);
    for (QWidget* button : {static_cast<QWidget*>(normal), static_cast<QWidget*>(primary),
                            static_cast<QWidget*>(destructive), static_cast<QWidget*>(disabled)})
        layout->addWidget(button);
    layout->addStretch(1);
    auto host = shotHost(row, 520);
    shootBothAppearances(*host, "button");

    // The spy is attached after the screenshots, so only the click sent below is counted.
    QSignalSpy clicks(primary, &QAbstractButton::clicked);
    QTest::mouseClick(primary, Qt::LeftButton, {}, primary->rect().center());
    EXPECT_EQ(clicks.size(), 1);
    // The fade is read from the button's graphics effect, which the cast takes to be a
    // V2PressStyle. Replacing that effect with another type would break this line.
    EXPECT_EQ(static_cast<V2PressStyle*>(disabled->graphicsEffect())->opacity(), 0.45);
    // The row is 520 wide and ends in a stretch, so spare width goes there and the button stays at
    // its hint.
    EXPECT_EQ(primary->width(), primary->sizeHint().width());
}

TEST(V2OrbTest, OnAndOffLooks) {
    const auto light = lightAppearance();
    V2Orb on("bolt.fill", true, V3Palette::orange());
    V2Orb off("bolt.fill", false, V3Palette::orange());
    EXPECT_EQ(on.size(), QSize(104, 104));
    // The lit orb draws its symbol in the full tint and its circle in the same tint at 16 percent.
    // The unlit one was given orange too, but must fall back to the neutral colours.
    EXPECT_EQ(on.symbolColor(light), V3Palette::orange().resolve(light));
    EXPECT_EQ(on.circleColor(light), V3Palette::orange().withOpacity(0.16).resolve(light));
    EXPECT_EQ(off.symbolColor(light), KitSystemColors::secondaryLabel().resolve(light));
    EXPECT_EQ(off.circleColor(light), V3Palette::track().resolve(light));
    EXPECT_TRUE(on.accessibleName().isEmpty());

    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->addWidget(new V2Orb("bolt.fill", true, V3Palette::orange()));
    layout->addWidget(new V2Orb("moon.zzz", false, V3Palette::blue()));
    layout->addStretch(1);
    auto host = shotHost(row, 300);
    shootBothAppearances(*host, "orb");
}

TEST(V2RingTest, TheArcFractionIsClampedAndNaNFillsTheRing) {
    struct Case {
        std::optional<double> progress;
        std::optional<double> fraction;
    };
    // No progress gives no arc at all, which differs from zero progress: 0.0 still gets the
    // shortest arc of 0.02. Values below that are raised to it, so 0.01 and -3.0 both give 0.02,
    // and values above 1.0 are cut to 1.0. NaN compares false with either bound, so its result
    // depends on how the clamp is written, and reordering the comparisons can change it.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {0.0, 0.02},
        {-3.0, 0.02},
        {0.01, 0.02},
        {0.5, 0.5},
        {1.0, 1.0},
        {7.0, 1.0},
        {std::numeric_limits<double>::infinity(), 1.0},
        {std::nan(""), 1.0},
        {-std::numeric_limits<double>::infinity(), 0.02},
    };
    for (const Case& c : cases)
        EXPECT_EQ(V2Ring::arcFraction(c.progress), c.fraction);
}

TEST(V2RingTest, ShowsValueAndCaptionReadTogetherAndShrinksALongValue) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    auto* half = new V2Ring(0.5, "50%", QString("charged"), V3Palette::green());
    auto* none = new V2Ring(std::nullopt, "—", std::nullopt, V3Palette::blue());
    // A value too long for the ring at 28 pixels, to force shrinking. The checks below let it go
    // down to 14, half the normal size, and no further.
    auto* crowded = new V2Ring(0.0, "1 234 567 890", QString("files"), V3Palette::orange());
    layout->addWidget(half);
    layout->addWidget(none);
    layout->addWidget(crowded);
    layout->addStretch(1);
    auto host = shotHost(row, 460);
    shootBothAppearances(*host, "ring");

    EXPECT_EQ(half->size(), QSize(112, 112));
    EXPECT_EQ(half->accessibleName(), "50%, charged");
    EXPECT_EQ(none->captionView(), nullptr);
    EXPECT_EQ(half->valueView()->fittedFont(half->valueView()->width()).pixelSize(), 28);
    const int crowdedSize = crowded->valueView()->fittedFont(crowded->valueView()->width()).pixelSize();
    EXPECT_LT(crowdedSize, 28);
    EXPECT_GE(crowdedSize, 14);
}

TEST(V2RingTest, AReadingTheRingShowsAsBeforePaintsNothingAndANewOneRepaints) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* ring = new V2Ring(0.5, "50%", QString("CPU"), V3Palette::blue());
    layout->addWidget(ring);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int paints = 0;
    // Counts paint events through a reference to the local paints, since a local struct can't
    // reach the test's variables by itself. Returning false lets the event go on to the widget, so
    // counting doesn't stop the painting.
    struct Counter : QObject {
        int& paints;
        explicit Counter(int& count) : paints(count) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter(paints);
    ring->installEventFilter(&counter);
    // The value is a widget of its own with its own paint events, so watching the ring alone could
    // miss a repaint of the text.
    ring->valueView()->installEventFilter(&counter);
    // The window's first paints and any the window manager asks for, over before counting starts.
    for (int quiet = 0; quiet < 40; ++quiet) {
        paints = 0;
        QTest::qWait(50);
        if (paints == 0)
            break;
    }
    const QImage before = ring->grab().toImage();
    // The change in progress that moves the arc's end by 0.2 device pixels: arcLength times the
    // pixel ratio is the full arc in device pixels. At a ratio of 2 the step is half as large as
    // at 1.
    const qreal subPixel = 0.2 / (V2Ring::arcLength * ring->devicePixelRatioF());

    struct Case {
        const char* what;
        std::optional<double> progress;
        QString value;
        bool paints;
    };
    // The order matters, as each case starts from what the one before left. 0.01 and 0.015 both
    // clamp to an arc of 0.02 and both read "1%", so the second changes nothing on screen.
    const Case cases[] = {
        {"the same reading", 0.5, "50%", false},
        {"an arc end a fifth of a pixel on", 0.5 + subPixel, "50%", false},
        {"below the shortest arc", 0.01, "1%", true},
        {"another value under the shortest arc", 0.015, "1%", false},
        {"no reading", std::nullopt, "—", true},
        {"still no reading", std::nullopt, "—", false},
        {"a reading again", 0.5, "50%", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        paints = 0;
        ring->setReading(c.progress, c.value);
        // A paint that is due may wait its turn on a busy machine; one that is not due gets 50 ms to show.
        (void)QTest::qWaitFor([&] { return paints > 0; }, c.paints ? 5000 : 50);
        EXPECT_EQ(paints > 0, c.paints);
        QTest::qWait(50); // the rest of that paint, before the next case counts
        // Skipping the paint must not skip the update: after the fourth case progress() returns
        // the 0.015 it was given, neither the earlier 0.01 nor the clamped 0.02.
        EXPECT_EQ(ring->progress(), c.progress);
        EXPECT_EQ(ring->accessibleName(), c.value + ", CPU");
    }
    // Steps under a pixel add up: the arc follows once its end is a pixel off what is drawn.
    paints = 0;
    // The steps put the end 0.2, 0.4, 0.6, 0.8 and then 1.0 pixel from the arc drawn at 0.5. Each
    // is only 0.2 from the one before, so comparing with the last reading instead of the drawn one
    // would never repaint.
    for (int step = 1; step <= 5; ++step)
        ring->setReading(0.5 + step * subPixel, "50%");
    (void)QTest::qWaitFor([&] { return paints > 0; }, 5000);
    EXPECT_GT(paints, 0);
    // Goes back to 0.5 and lets that paint finish, so the arc held for the last check is the one
    // that the image in before shows.
    ring->setReading(0.5, "50%");
    QTest::qWait(50);
    // What is drawn for a reading held within a pixel is the arc of that reading.
    ring->setReading(0.5 + subPixel, "50%");
    // grab() paints the ring anew, so the images match only if painting uses the held arc of 0.5
    // and not the newer progress, which is a fifth of a pixel further.
    EXPECT_EQ(ring->grab().toImage(), before);
}

TEST(KitTextTest, AChangeAfterTheTextWasMeasuredMeasuresAsANewTextWouldBe) {
    const QString few = QStringLiteral("A few words");
    const QString many = QStringLiteral("Many more words than fit on one line at this narrow width");
    const QFont small = V3Palette::body();
    QFont large = small;
    large.setPixelSize(small.pixelSize() * 2);
    constexpr int width = 120;
    enum class Change { text, font, lineLimit };
    for (const Change change : {Change::text, Change::font, Change::lineLimit}) {
        SCOPED_TRACE(int(change));
        // The line limit case starts with the long text, because a limit of two changes nothing
        // unless the text has more lines than that. The other two start short and grow.
        KitText text(change == Change::lineLimit ? many : few, small, KitSystemColors::label());
        text.resize(width, 200);
        // Measured before the change, as a layout would.
        const int before = text.heightForWidth(width);
        text.sizeHint();
        const QStringList linesBefore = text.visibleLines();

        switch (change) {
        case Change::text:
            text.setText(many);
            break;
        case Change::font:
            text.setFont(large);
            break;
        case Change::lineLimit:
            text.setMaxLines(2);
            break;
        }
        KitText fresh(text.text(), text.font(), KitSystemColors::label());
        fresh.setMaxLines(text.maxLines());
        fresh.resize(width, 200);
        // Guards the comparisons below: if the change left the height as it was, a stale
        // measurement would pass them unnoticed.
        EXPECT_NE(text.heightForWidth(width), before);
        EXPECT_EQ(text.heightForWidth(width), fresh.heightForWidth(width));
        EXPECT_EQ(text.sizeHint(), fresh.sizeHint());
        EXPECT_EQ(text.visibleLines(), fresh.visibleLines());
        EXPECT_NE(text.visibleLines(), linesBefore);
    }
}

TEST(KitTextTest, AHeightAtAnyWidthCountsTheLinesThatAreDrawnThere) {
    // A text no wider than the width is counted as one line without wrapping it: at, just under and
    // over its natural width the count must match the lines drawn.
    const QFont font = V3Palette::body();
    const QFontMetricsF metrics(font);
    for (const QString& words : {QStringLiteral("227.89 MiB / 23.54 GiB"), QStringLiteral("1%"), QString(),
                                 QStringLiteral("Two lines\nby themselves"),
                                 QStringLiteral("Available sources are updating. Last measured 14:19:16.")}) {
        KitText text(words, font, KitSystemColors::label());
        const int natural = text.sizeHint().width();
        // The widths crowd around the natural one, where a rounding error of a pixel would make
        // the one-line count disagree with the wrapping.
        for (const int width : {1, natural / 2, natural - 2, natural - 1, natural, natural + 1, natural * 3}) {
            // The widget is kept at least 1 wide should natural / 2 or natural - 2 fall below
            // that. heightForWidth still gets the raw figure, so it must answer for such widths as
            // it does for 1.
            text.resize(std::max(width, 1), 400);
            const int drawn = int(text.visibleLines().size());
            // The total is rounded up once, not line by line: two lines at a spacing of 18.4 make
            // 36.8 and so 37, where rounding each line first would give 38.
            EXPECT_EQ(text.heightForWidth(width), int(std::ceil(drawn * metrics.lineSpacing())))
                << words.toStdString() << " at " << width;
        }
    }
}

TEST(KitTextTest, ATickingClockInAWrappedSentenceMeasuresAndDrawsAsANewTextWouldAtEveryWidth) {
    // Measured at several widths first, as layouts ask, then only the clock's digits change.
    const QFont font = V3Palette::body();
    const QList<int> widths{60, 110, 170, 260, 600};
    // The first two pairs swap digits for digits at the same length. The third puts a letter in a
    // digit's place, so a shortcut that trusts equal length alone would be caught if the letter's
    // width changes the result.
    for (const auto& [from, to] : {std::pair{QStringLiteral("Available sources are updating. Last measured 9:59:59."),
                                             QStringLiteral("Available sources are updating. Last measured 1:00:00.")},
                                   std::pair{QStringLiteral("Read 1 of 8 files, 11 MiB"),
                                             QStringLiteral("Read 8 of 8 files, 88 MiB")},
                                   std::pair{QStringLiteral("Last measured 12:16:26."),
                                             QStringLiteral("Last measured 12:16:2x.")}}) {
        SCOPED_TRACE(to.toStdString());
        KitText text(from, font, KitSystemColors::label());
        text.setMaxLines(0);
        text.sizeHint();
        // Asks for each width before the text changes, so that any result kept per width is in
        // place and must still be right, or be dropped, after setText.
        for (const int width : widths)
            text.heightForWidth(width);
        text.setText(to);
        KitText fresh(to, font, KitSystemColors::label());
        fresh.setMaxLines(0);
        EXPECT_EQ(text.sizeHint(), fresh.sizeHint());
        for (const int width : widths) {
            EXPECT_EQ(text.heightForWidth(width), fresh.heightForWidth(width)) << width;
            text.resize(width, 400);
            fresh.resize(width, 400);
            EXPECT_EQ(text.visibleLines(), fresh.visibleLines()) << width;
        }
    }
}

namespace {

// LayoutRequest events that reach `host` while `change` runs and the posted events are delivered.
int layoutRequestsOf(QWidget& host, const std::function<void()>& change) {
    struct Counter final : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::LayoutRequest)
                ++count;
            return false;
        }
    } counter;
    // Delivers requests that were already waiting, before the filter is installed, so that they
    // aren't counted as caused by the change.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    host.installEventFilter(&counter);
    change();
    // Layout requests are posted rather than sent at once, so without this the count would be read
    // before they arrive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    host.removeEventFilter(&counter);
    return counter.count;
}

} // namespace

TEST(KitTextTest, ANewTextLaysOutTheContainersAgainOnlyWhenItsMeasuredSizeChanged) {
    // Digits of one width: a figure that ticks keeps its size. A wrapping text keeps its size while
    // the line count holds at every width the layout asked about.
    struct Case {
        int maxLines;
        QString from;
        QString to;
        bool relayout;
        // A figure that keeps the widest width it showed narrows without a new layout.
        bool keepsWidest = false;
    };
    const QString wraps = QStringLiteral("Available sources are updating. Last measured 12:16:26.");
    // The two "100%" to "9%" cases differ only in the last flag: a text that keeps its widest
    // width needs no new layout when it narrows. Going from "9%" to "100%" passes the widest width
    // so far, so it needs one even with the flag. Among the wrapping texts, the changed digit
    // keeps the line count, while the added sentence and the single word change it.
    const QList<Case> cases{
        {1, "12%", "13%", false},
        {1, "12%", "100%", true},
        {1, "100%", "9%", true},
        {1, "100%", "9%", false, true},
        {1, "9%", "100%", true, true},
        {1, "4.01 GiB", "4.02 GiB", false, true},
        {0, wraps, QStringLiteral("Available sources are updating. Last measured 12:16:27."), false},
        {0, wraps, wraps + QStringLiteral(" Individual unavailable readings are explained."), true},
        {0, wraps, QStringLiteral("Updating."), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to.toStdString());
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        auto* text = new KitText(c.from, V3Palette::body(), KitSystemColors::label());
        text->setMaxLines(c.maxLines);
        text->setKeepsWidestWidth(c.keepsWidest);
        layout->addWidget(text);
        layout->addStretch(1);
        // Narrow enough for the long sentence to wrap, so its line count, and not only its width,
        // decides whether a new layout is due.
        host.resize(160, 300);
        host.show();
        // Lets the first layout finish, so the text has its real width and has been measured
        // before the change is counted.
        QCoreApplication::processEvents();
        const int requests = layoutRequestsOf(host, [&] { text->setText(c.to); });
        // Only whether a request came is checked, as one change may cause more than one.
        EXPECT_EQ(requests > 0, c.relayout);
        // Either way the text is drawn as a new one would be at its width.
        KitText fresh(c.to, V3Palette::body(), KitSystemColors::label());
        fresh.setMaxLines(c.maxLines);
        fresh.resize(text->width(), 300);
        EXPECT_EQ(text->visibleLines(), fresh.visibleLines());
        // A single line takes its height from the size hint. Other limits depend on the width the
        // layout gave, so the fresh text is measured at that width.
        EXPECT_EQ(text->height(),
                  c.maxLines == 1 ? fresh.sizeHint().height() : fresh.heightForWidth(text->width()));
    }

    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* figure = new FittingText("12%", V3Palette::body(), KitSystemColors::label(), 1, 0.6);
    layout->addWidget(figure);
    host.show();
    QCoreApplication::processEvents();
    // The same rule through a FittingText: "13%" takes the room of "12%", while "100%" is wider.
    // The calls run in order, so the second starts from "13%".
    EXPECT_EQ(layoutRequestsOf(host, [&] { figure->setText("13%"); }), 0);
    EXPECT_GT(layoutRequestsOf(host, [&] { figure->setText("100%"); }), 0);
}

TEST(FittingTextTest, ShrinksToItsMinimumScaleThenCutsTheLastLine) {
    FittingText text("A title that is rather long", QFont(V2Button::labelFont()), KitSystemColors::label(), 1,
                     0.5);
    const int natural = text.sizeHint().width();
    text.resize(natural, 20);
    EXPECT_EQ(text.fittedFont(natural).pixelSize(), 15);
    EXPECT_FALSE(text.isTruncated());
    // Three quarters of the natural width asks for roughly 15 * 0.75 = 11.25 pixels, which lies
    // between the full size and the minimum, so shrinking alone is enough.
    const int smaller = text.fittedFont(natural * 3 / 4).pixelSize();
    EXPECT_LT(smaller, 15);
    EXPECT_GE(smaller, 8);
    text.resize(natural / 4, 20);
    // A quarter of the width would need under 4 pixels, but the scale of 0.5 stops at 15 * 0.5 =
    // 7.5, which comes out as 8. The text still doesn't fit, so it is cut and ends in an ellipsis.
    EXPECT_EQ(text.fittedFont(text.width()).pixelSize(), 8);
    EXPECT_TRUE(text.isTruncated());
    EXPECT_TRUE(text.visibleLines().first().endsWith(QChar(0x2026)));

    FittingText twoLines("Record the screen with sound", QFont(V2Button::labelFont()),
                         KitSystemColors::label(), 2, 0.85);
    // A width of 10 is too narrow for the words at any allowed size, so the minimum applies: 15 *
    // 0.85 = 12.75, which comes out as 13.
    EXPECT_EQ(twoLines.fittedFont(10).pixelSize(), 13);
    // Even at this width the height stays within the two lines allowed. The extra 1 leaves room
    // for rounding up to a whole pixel.
    EXPECT_LE(twoLines.heightForWidth(10), 2 * QFontMetricsF(twoLines.fittedFont(10)).lineSpacing() + 1);
}
