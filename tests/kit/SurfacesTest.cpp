/*
 * Checks the kit's surfaces: cards, glass, rounded shapes, shadows and outlines. Style functions
 * are called with a hand-built AppearanceState and their colours, widths and offsets compared.
 * Painters draw into images, where a quicker way of drawing has to match the plain one, exactly or
 * within a stated tolerance; a blocked thread pool and a recording paint engine show how the
 * drawing was done. Widget tests show a host and then read geometry, stacking order, visibility or
 * the paint events that arrive.
 */
#include "TALVORN/kit/DSCard.h"
#include "TALVORN/kit/DSGlass.h"
#include "TALVORN/kit/KitShadowPainter.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Shadow.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Palette.h"
#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QSignalSpy>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <typeinfo>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <utility>
#include <vector>

using namespace talvorn;
using talvorn::platform::AppearanceState;
using talvorn::platform::ColorScheme;

namespace {

// Sets just these three fields; the rest of the state keeps its defaults, so a result depends on
// nothing else the test chose.
AppearanceState appearance(ColorScheme scheme, bool increasedContrast, bool reduceTransparency = false) {
    AppearanceState state;
    state.colorScheme = scheme;
    state.increasedContrast = increasedContrast;
    state.reduceTransparency = reduceTransparency;
    return state;
}

// The widget stacked directly under `widget` among its siblings.
QWidget* siblingBelow(QWidget* widget) {
    // Qt keeps child widgets in this list in stacking order, lowest first, so the widget listed
    // just before another lies directly under it. The widget must have a parent.
    const QObjectList siblings = widget->parentWidget()->children();
    QWidget* below = nullptr;
    for (QObject* object : siblings) {
        // The comparison comes before the update, so `below` still holds the previous widget.
        // Children that are not widgets, such as a layout, are passed over, and the result is null
        // when nothing lies beneath.
        if (object == widget)
            return below;
        if (auto* candidate = qobject_cast<QWidget*>(object))
            below = candidate;
    }
    return nullptr;
}

// The text comes back without a parent; the caller has to hand it to a card or a layout, which
// then owns it.
KitText* text(const QString& words) {
    return new KitText(words, V3Palette::body(), KitSystemColors::label());
}

// A card of text on a page coloured unlike any card, so that a corner filled as if it were inside shows.
DSCard* cardOnAPage(QWidget& host, const AppearanceState& look) {
    // The margins of 30 leave a band of page around the card, where its shadow and its cut corners
    // can be seen against the page colour.
    host.resize(320, 220);
    host.setAutoFillBackground(true);
    auto* content = new QWidget;
    content->setMinimumHeight(120);
    (new QVBoxLayout(content))->addWidget(text("Total CPU"));
    auto* card = new DSCard(content, 12);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(30, 30, 30, 30);
    layout->addWidget(card);
    KitEnvironment::setAppearance(&host, look);
    // The palette is read after the appearance has been applied and one role of it is replaced, so
    // the page colour has the last word.
    QPalette page = host.palette();
    page.setColor(QPalette::Window, QColor(200, 120, 40));
    host.setPalette(page);
    return card;
}

} // namespace

// In each row one of the two alphas is zero: a surface is lifted either by a shadow or by an
// outline. Only light without increased contrast gets the shadow.
TEST(V2ShadowTest, EachAppearanceGetsItsShadowOrOutline) {
    const struct {
        ColorScheme scheme;
        bool contrast;
        qreal outlineAlpha;
        qreal shadowAlpha;
    } cases[] = {
        {ColorScheme::light, false, 0, 0.07},
        {ColorScheme::light, true, 0.30, 0},  // separator at 100 % (its own alpha is 0.30)
        {ColorScheme::dark, false, 0.035, 0}, // separator (0.10) at 35 %
        {ColorScheme::dark, true, 0.30, 0},
    };
    for (const auto& c : cases) {
        const SurfaceLift::Style style = V2Shadow::styleFor(appearance(c.scheme, c.contrast));
        // The tolerance is a little more than one step of an 8-bit alpha, 1/255 or about 0.0039,
        // so rounding to that depth still passes.
        EXPECT_NEAR(style.outline.alphaF(), c.outlineAlpha, 0.005);
        EXPECT_NEAR(style.shadow.alphaF(), c.shadowAlpha, 0.005);
        // Blur and offset are the same in all four cases, even where the shadow is invisible;
        // switching the shadow off is done by its alpha alone.
        EXPECT_EQ(style.blur, 10);
        EXPECT_EQ(style.offset, QPointF(0, 4));
        // The width matters only where there is an outline to see, so the other case leaves it
        // open.
        if (c.outlineAlpha > 0) {
            EXPECT_EQ(style.outlineWidth, 0.5);
        }
    }
}

// Unlike V2Shadow, a standard card in light has a faint outline and a shadow at once. Dark or
// increased contrast takes the shadow away, and increased contrast doubles the outline's width
// from 0.5 to 1.
TEST(DSCardTest, BorderAndShadowFollowTheAppearanceAndTheHighlight) {
    const SurfaceLift::Style lightStandard =
        DSCard::styleFor(appearance(ColorScheme::light, false), std::nullopt);
    EXPECT_NEAR(lightStandard.outline.alphaF(), 0.035, 0.005);
    EXPECT_EQ(lightStandard.outlineWidth, 0.5);
    EXPECT_NEAR(lightStandard.shadow.alphaF(), 0.08, 0.005);
    EXPECT_EQ(lightStandard.blur, 12);
    EXPECT_EQ(lightStandard.offset, QPointF(0, 6));

    const SurfaceLift::Style darkStandard =
        DSCard::styleFor(appearance(ColorScheme::dark, false), std::nullopt);
    EXPECT_NEAR(darkStandard.outline.alphaF(), 0.055, 0.005);
    EXPECT_EQ(darkStandard.shadow.alpha(), 0);

    const SurfaceLift::Style increased = DSCard::styleFor(appearance(ColorScheme::light, true), std::nullopt);
    EXPECT_EQ(increased.outlineWidth, 1.0);
    EXPECT_EQ(increased.shadow.alpha(), 0);

    const AdaptiveColor highlight = V3Palette::orange();
    // Passed together with increased contrast on purpose: the highlight's own colour and its width
    // of 1.5 win over the contrast width of 1.
    const SurfaceLift::Style highlighted = DSCard::styleFor(appearance(ColorScheme::dark, true), highlight);
    EXPECT_EQ(highlighted.outline, highlight.resolve(appearance(ColorScheme::dark, true)));
    EXPECT_EQ(highlighted.outlineWidth, 1.5);
    EXPECT_EQ(highlighted.shadow.alpha(), 0);
}

TEST(DSCardTest, ContentSitsAgainstThePaddingAndTheCardKeepsToItsContentHeight) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = text("Content");
    auto* card = new DSCard(content, 0);
    layout->addWidget(card);
    host.resize(400, 300);
    host.show();
    EXPECT_EQ(content->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(content->width(), 400);
    // The host is 300 high and the layout holds nothing else, so the card itself has to refuse the
    // spare height.
    EXPECT_EQ(card->height(), content->sizeHint().height());
}

// With reduced transparency the glass turns into the plain window colour with a full-width
// separator as border; without it the fill stays translucent and the border is half as wide.
TEST(DSGlassTest, ReduceTransparencyGivesTheOpaqueWindowColour) {
    const AppearanceState reduced = appearance(ColorScheme::dark, false, true);
    const DSGlass::Style opaque = DSGlass::styleFor(reduced);
    EXPECT_EQ(opaque.fill, V3Palette::window().resolve(reduced));
    // Checked apart from the colour, because the comparison above would also pass if the window
    // colour itself were translucent.
    EXPECT_EQ(opaque.fill.alpha(), 255);
    EXPECT_EQ(opaque.borderWidth, 1.0);
    EXPECT_EQ(opaque.border, V3Palette::separator().resolve(reduced));

    const DSGlass::Style material = DSGlass::styleFor(appearance(ColorScheme::dark, false));
    EXPECT_LT(material.fill.alpha(), 255);
    EXPECT_EQ(material.borderWidth, 0.5);
    EXPECT_NEAR(material.border.alphaF(), 0.05, 0.005);
}

TEST(KitShapesTest, DegenerateRadiiAndRectsGiveSafePaths) {
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    const qreal infinity = std::numeric_limits<qreal>::infinity();
    const QRectF square(0, 0, 100, 100);
    // Zero, negative and NaN radii all mean square corners. NaN would slip through a check such as
    // radius <= 0, since comparisons with it are false.
    for (const qreal radius : {0.0, -4.0, nan}) {
        const QPainterPath path = KitShapes::continuousRoundedRect(square, radius);
        EXPECT_EQ(path.boundingRect(), square);
        EXPECT_TRUE(path.contains(QPointF(0.5, 0.5))); // square corners
    }
    // A radius too large for the rectangle falls back to a capsule-like shape within it.
    EXPECT_EQ(KitShapes::continuousRoundedRect(square, infinity).boundingRect(), square);
    // A rectangle with a NaN or negative width gives an empty path, so filling it draws nothing
    // and no NaN reaches the painter.
    EXPECT_TRUE(KitShapes::continuousRoundedRect(QRectF(0, 0, nan, 10), 4).isEmpty());
    EXPECT_TRUE(KitShapes::continuousRoundedRect(QRectF(0, 0, -10, 10), 4).isEmpty());
    // The continuous corner cuts off the corner point but keeps the edges' middles.
    const QPainterPath rounded = KitShapes::continuousRoundedRect(square, 18);
    // One point in from the corner along both axes lies outside the curve, while half a point
    // below the middle of the top edge is still inside; the bounding box stays that of the square.
    EXPECT_FALSE(rounded.contains(QPointF(1, 1)));
    EXPECT_TRUE(rounded.contains(QPointF(50, 0.5)));
    EXPECT_EQ(rounded.boundingRect(), square);
}

namespace {

#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
// Whether `paint` finishes while the application's shared thread pool, which Qt's raster engine of this
// version hands its large fills to, has its only thread held: a fill that waits for those threads
// does not finish until the pool is let go. Painting onto an image is allowed on any thread.
bool finishesWithoutQtsFillThreads(const std::function<void()>& paint, std::chrono::milliseconds bound) {
    // The pool is shared by the whole process, so its limit is changed for the length of this call
    // and put back at the end. The paint runs on a thread of its own, outside the pool, while a
    // task that just waits occupies the pool's one thread.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore started;
    QSemaphore held;
    pool->start([&] {
        started.release();
        held.acquire();
    });
    // Waits until the blocking task is really running. Without this the paint could start while
    // the pool's thread was still free, and a fill that uses the pool would seem not to need it.
    started.acquire();
    // The async policy forces a new thread. A deferred task would not start until it was waited
    // for, and wait_for would never report it as ready.
    std::future<void> painted = std::async(std::launch::async, paint);
    const bool finished = painted.wait_for(bound) == std::future_status::ready;
    // The result is taken before the release, and the release comes before the wait: a paint stuck
    // on the pool ends only once the thread is free, so waiting first would hang the test.
    held.release();
    painted.wait();
    // The blocking task refers to the semaphores on this stack, so it has to be over before the
    // function returns and they are destroyed.
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
    return finished;
}
#endif

} // namespace

TEST(KitShapesTest, ABandedFillGivesTheWholeFillsPixelsAndNeverWaitsForQtsFillThreads) {
    // One figure to be filled twice, in bands and whole. Size and path are in points and the ratio
    // turns them into pixels; an empty clip means that none is set.
    struct Case {
        const char* name;
        QImage::Format format;
        QSize size;
        qreal ratio;
        QPainterPath path;
        QColor color;
        QRegion clip;
    };
    const QPainterPath thumb = KitShapes::capsule(QRectF(5.5, 5.5, 7, 400));
    const QPainterPath mask = KitShapes::continuousRoundedRect(QRectF(10, 10, 70, 70), 16);
    const QPainterPath card = KitShapes::continuousRoundedRect(QRectF(10.5, 10.5, 300, 200), 12);
    // Translucent on purpose: a row filled by two bands would be blended twice and come out denser
    // than in the whole fill, and a row left out would stay clear.
    const QColor seeThrough(20, 40, 60, 110);
    // Figures whose straight rows have more than one span: a frame around a hole, filled by either rule,
    // and two bars side by side that one path draws without closing them.
    QPainterPath frame = KitShapes::continuousRoundedRect(QRectF(10.5, 10.5, 200, 300), 12);
    frame.addRect(QRectF(40.25, 60.75, 120.5, 200));
    // A new QPainterPath uses the odd-even rule, so the copy differs from the frame in its rule
    // alone.
    QPainterPath windingFrame = frame;
    windingFrame.setFillRule(Qt::WindingFill);
    QPainterPath openBars;
    openBars.moveTo(20.5, 10);
    openBars.lineTo(20.5, 300);
    openBars.lineTo(60.5, 300);
    openBars.lineTo(60.5, 10);
    // The second bar begins on the line where the first one ended, at x 60.5. At ratio 2 that is
    // the pixel boundary 121, and the bars end at 600 and 601, so their last rows differ by one.
    openBars.moveTo(60.5, 10);
    openBars.lineTo(60.5, 300.5);
    openBars.lineTo(100, 300.5);
    openBars.lineTo(100, 10);
    QPainterPath between;
    // Runs from y 7.25 to 297.75, so rows 7 and 297 are covered by three quarters and column 5 by
    // half. The right edge falls exactly on 106. Bands have to keep these partial rows as they
    // are.
    between.addRect(QRectF(5.5, 7.25, 100.5, 290.5));
    const auto argb = QImage::Format_ARGB32_Premultiplied;
    const std::vector<Case> cases{
        {"a scroll bar's thumb", QImage::Format_ARGB32_Premultiplied, {20, 420}, 1, thumb, seeThrough, {}},
        {"a frame around a hole, odd-even", argb, {230, 330}, 1, frame, seeThrough, {}},
        {"a frame around a hole, winding", argb, {230, 330}, 1, windingFrame, seeThrough, {}},
        {"bars a fill closes", argb, {120, 320}, 2, openBars, seeThrough, {}},
        {"a rectangle between pixels", argb, {120, 320}, 1, between, seeThrough, {}},
        {"the thumb at twice the pixels", QImage::Format_ARGB32_Premultiplied, {20, 420}, 2, thumb, seeThrough, {}},
        {"a shadow's mask", QImage::Format_Alpha8, {90, 90}, 1, mask, Qt::black, {}},
        {"the mask at twice the pixels", QImage::Format_Alpha8, {90, 90}, 2, mask, Qt::black, {}},
        {"a see-through card", QImage::Format_ARGB32_Premultiplied, {320, 220}, 1, card, seeThrough, {}},
        {"a card under a clip of two pieces", QImage::Format_ARGB32_Premultiplied, {320, 220}, 1, card, seeThrough,
         QRegion(0, 0, 120, 90) + QRegion(150, 60, 170, 160)},
        // Written rather than blended: left whole, as Qt keeps it on the painting thread.
        {"an opaque card", QImage::Format_ARGB32_Premultiplied, {320, 220}, 1, card, QColor(250, 250, 250), {}},
    };
    for (const Case& c : cases) {
        // Both ways share the image, ratio, hint and clip and differ in the fill call alone, so a
        // different pixel can come from nothing else.
        const auto paint = [&](bool banded) {
            QImage image(c.size * c.ratio, c.format);
            image.setDevicePixelRatio(c.ratio);
            // A new QImage holds undefined memory; without clearing it the two results could
            // differ before anything was drawn.
            image.fill(0);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            if (!c.clip.isEmpty())
                painter.setClipRegion(c.clip);
            if (banded)
                KitShapes::fillInBands(painter, c.path, c.color);
            else
                painter.fillPath(c.path, c.color);
            // Painting has to end before the image is handed back, since a painter must not
            // outlive the device it draws on.
            painter.end();
            return image;
        };
        // Exact equality, without tolerance: a seam between two bands that is off by a single step
        // already fails.
        EXPECT_EQ(paint(true), paint(false)) << c.name;
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
        QImage banded;
        // The 20 seconds are a ceiling and not a delay, because the wait ends as soon as the paint
        // does. The reference capture is sound since the helper waits for the paint before it
        // returns.
        EXPECT_TRUE(finishesWithoutQtsFillThreads([&] { banded = paint(true); }, std::chrono::seconds(20)))
            << c.name << " waited for Qt's fill threads";
        // Qt hands the plain fill to its threads: the case shows what it is meant to.
        if (c.clip.isEmpty() && (c.color.alpha() < 255 || c.format == QImage::Format_Alpha8)) {
            // Here the paint is expected to be stuck, so each such case spends the whole 300 ms.
            // The clipped and the opaque cases are left out of this check.
            EXPECT_FALSE(finishesWithoutQtsFillThreads([&] { (void)paint(false); }, std::chrono::milliseconds(300)))
                << c.name;
        }
#endif
    }
    // A turned painter has no rows of its own to band: the plain fill, the same pixels.
    const auto turned = [&](bool banded) {
        QImage image(QSize(200, 200), QImage::Format_ARGB32_Premultiplied);
        image.fill(0);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Keeps the turned capsule inside the image: its corner at (0, 150) goes to (-75, 130)
        // under 30 degrees, and the shift of 100 brings that to about (25, 130).
        painter.translate(100, 0);
        painter.rotate(30);
        if (banded)
            KitShapes::fillInBands(painter, KitShapes::capsule(QRectF(0, 0, 20, 150)), seeThrough);
        else
            painter.fillPath(KitShapes::capsule(QRectF(0, 0, 20, 150)), seeThrough);
        painter.end();
        return image;
    };
    EXPECT_EQ(turned(true), turned(false));
}

namespace {

// Records the outline of every fill a painter hands it, and draws nothing.
class TracingEngine final : public QPaintEngine {
public:
    // Claims support for all features, so that QPainter passes paths on as they are and does not
    // replace them with something simpler for a limited engine.
    TracingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures) {}
    // QPainter becomes active only if this returns true; otherwise no fill would arrive and the
    // list would stay empty.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    // Rectangles end up here as well, because the base class's drawRects() turns them into paths
    // for an engine that supports paths. So the list holds whole outlines and band rectangles
    // together, in the order they were drawn.
    void drawPath(const QPainterPath& path) override { traced.push_back(path.boundingRect()); }
    Type type() const override { return QPaintEngine::User; }
    std::vector<QRectF> traced;
};

// A paint device without pixels: it describes itself as 200 by 1000 at 96 dpi and ratio 1, and
// hands the painter the recording engine. The sizes have to exceed the tested shapes, which are up
// to 900 high and start at 10.5.
class TracingDevice final : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return 200;
        case PdmHeight:
            return 1000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt divides this answer by the same scale to get the fractional ratio, so returning
            // the scale itself means exactly 1.
            return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
        default:
            return 32;
        }
    }
    // paintEngine() is const but has to return a pointer that can be written through, hence
    // mutable. The test reads the record from here once painting is over.
    mutable TracingEngine engine;
};

} // namespace

// A band where the outline only runs straight down is its own rectangles: filling the whole outline once
// per band had the raster engine trace every row of a tall shape for each band: a page-tall scroll bar
// thumb some forty times over at every paint.
TEST(KitShapesTest, ATallBandedFillTracesItsWholeOutlineOnlyWhereItCurves) {
    struct Case {
        const char* name;
        QPainterPath path;
        // The most times the complete outline may be handed over, an upper limit and not an exact
        // count. The thumb is 7 wide, so its round ends are 3.5 high and one band at each end is
        // enough: 2.
        std::size_t wholeTraces;
    };
    const std::vector<Case> cases{
        {"a page-tall thumb", KitShapes::capsule(QRectF(5.5, 5.5, 7, 900)), 2},
        // Four bands of a few rows down each rounded end.
        {"a tall card", KitShapes::continuousRoundedRect(QRectF(10.5, 10.5, 180, 900), 18), 8},
    };
    for (const Case& c : cases) {
        // A fresh device for each case, so that the fills of one shape are not counted for the
        // next.
        TracingDevice device;
        {
            QPainter painter(&device);
            painter.setRenderHint(QPainter::Antialiasing);
            KitShapes::fillInBands(painter, c.path, QColor(20, 40, 60, 110));
        }
        // A fill of the complete outline is recognised by its bounding box being equal to the
        // path's. Exact comparison works because the painter has no transform, and a band's
        // rectangle is too short to be mistaken for it.
        const QRectF whole = c.path.boundingRect();
        const auto count = static_cast<std::size_t>(
            std::count(device.engine.traced.begin(), device.engine.traced.end(), whole));
        EXPECT_LE(count, c.wholeTraces) << c.name;
        // The rest are a band's rectangles: no taller than a band, together the rows between the ends.
        qreal rows = 0;
        for (const QRectF& traced : device.engine.traced) {
            if (traced == whole)
                continue;
            // 24 rows is the greatest height of a band, so a taller rectangle would mean that a
            // fill had escaped the banding.
            EXPECT_LE(traced.height(), 24) << c.name;
            EXPECT_GE(traced.left(), whole.left()) << c.name;
            EXPECT_LE(traced.right(), whole.right()) << c.name;
            rows += traced.height();
        }
        // Guards against passing by drawing too little: both shapes are 900 high, so more than 810
        // rows have to come from plain rectangles, leaving under 90 to the curved ends.
        EXPECT_GT(rows, whole.height() * 0.9) << c.name;
    }
}

// Overlays and tints: a translucent rectangle the height of a page or a screen.
TEST(KitShapesTest, ABandedRectangleGivesFillRectsPixelsAndNeverWaitsForQtsFillThreads) {
    // The rectangle counterpart of the path cases, with the antialiasing hint and the composition
    // mode as further variables, because both change what fillRect writes.
    struct Case {
        const char* name;
        QImage::Format format;
        QSize size;
        qreal ratio;
        QRectF rect;
        QColor color;
        bool antialiased;
        QPainter::CompositionMode mode;
    };
    const QColor seeThrough(128, 128, 128, 40);
    const std::vector<Case> cases{
        {"a selection overlay over a screen", QImage::Format_ARGB32_Premultiplied, {640, 1080}, 1,
         QRectF(0, 0, 640, 1080), seeThrough, false, QPainter::CompositionMode_SourceOver},
        {"a shadow under a picture, antialiased, between pixels", QImage::Format_ARGB32_Premultiplied, {400, 330}, 1,
         QRectF(12.3, 14.6, 361.5, 290.25), QColor(0, 0, 0, 10), true, QPainter::CompositionMode_SourceOver},
        {"a tint at twice the pixels", QImage::Format_ARGB32_Premultiplied, {300, 260}, 2, QRectF(0, 0, 300, 260),
         QColor(0, 122, 255, 13), false, QPainter::CompositionMode_SourceOver},
        {"a colour put in place", QImage::Format_ARGB32_Premultiplied, {300, 400}, 1, QRectF(0, 0, 300, 400),
         QColor(0, 0, 0, 90), false, QPainter::CompositionMode_Source},
    };
    for (const Case& c : cases) {
        const auto paint = [&](bool banded) {
            QImage image(c.size * c.ratio, c.format);
            image.setDevicePixelRatio(c.ratio);
            // An opaque colour rather than clear, so that blending has something to mix with and a
            // row blended twice differs from one blended once.
            image.fill(QColor(200, 210, 220));
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing, c.antialiased);
            painter.setCompositionMode(c.mode);
            if (banded)
                KitShapes::fillInBands(painter, c.rect, c.color);
            else
                painter.fillRect(c.rect, c.color);
            painter.end();
            return image;
        };
        EXPECT_EQ(paint(true), paint(false)) << c.name;
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
        EXPECT_TRUE(finishesWithoutQtsFillThreads([&] { (void)paint(true); }, std::chrono::seconds(20)))
            << c.name << " waited for Qt's fill threads";
        // The plain fill is expected to need the pool only when it blends; the case that replaces
        // the pixels is checked for equal results and for finishing, but not for this.
        if (c.mode == QPainter::CompositionMode_SourceOver) {
            EXPECT_FALSE(finishesWithoutQtsFillThreads([&] { (void)paint(false); }, std::chrono::milliseconds(300)))
                << c.name;
        }
#endif
    }
}

// The card's shadow is a sibling stacked beneath it, so it has to follow the card's position and
// visibility by itself, while the outline lies above the card's content and must not catch the
// mouse.
TEST(V2ShadowTest, TheShadowLiesUnderTheSurfaceAndTheOutlineLetsClicksThrough) {
    QWidget host;
    host.resize(300, 200);
    auto* card = new V3Card(0, &host);
    auto* button = new QPushButton("Press", card);
    card->addContent(button);
    // Placed by hand with 40 points free at the left and the top, so that no layout moves the card
    // during the test.
    card->setGeometry(40, 40, 200, 100);
    host.show();
    KitEnvironment::setAppearance(&host, talvorn::testing::darkAppearance());

    QWidget* shadow = siblingBelow(card);
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Containing the card's rectangle also shows that the shadow widget is a separate one around
    // the card and not clipped to it.
    EXPECT_TRUE(shadow->geometry().contains(card->geometry()));

    // The outline lies over the button and still lets the click reach it.
    QSignalSpy clicked(button, &QPushButton::clicked);
    // Clicks whatever childAt() finds over the button's centre. Qt passes over widgets that are
    // transparent for the mouse there, so an outline without that attribute would be found in the
    // button's place.
    QTest::mouseClick(card->childAt(button->geometry().center()), Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(card->childAt(button->geometry().center()), button);
    EXPECT_GE(clicked.count(), 1);

    // The shadow follows the surface.
    card->move(60, 50);
    // No events are processed after the move, so the shadow has to follow during the move itself
    // and not at some later turn of the event loop. The same holds for hiding below.
    EXPECT_TRUE(shadow->geometry().contains(card->geometry()));
    card->hide();
    EXPECT_FALSE(shadow->isVisible());
}

TEST(V2ShadowTest, ASurfaceHiddenBeforeItsWindowIsShownCastsNoShadow) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* hidden = new V3Card(16);
    hidden->addContent(text("Paste in order"));
    layout->addWidget(hidden);
    auto* shown = new V3Card(16);
    shown->addContent(text("Recent"));
    layout->addWidget(shown);
    host.resize(400, 300);
    // Laid out once while both are there, as a page is before its state is applied.
    layout->activate();
    // The window is not shown yet, so isVisible() is false for both cards. The shadow has to go by
    // the card's own hidden state, or it would appear together with the window.
    hidden->setVisible(false);
    host.show();
    QCoreApplication::processEvents();

    // An assertion, because the pointer is used right after it. The shadow widget exists even for
    // a hidden card; it is merely not shown.
    QWidget* shadow = siblingBelow(hidden);
    ASSERT_NE(shadow, nullptr);
    EXPECT_FALSE(shadow->isVisible()) << "the hidden card's shadow would lie across the page where it last was";
    // The control: the other card does have a visible shadow, so the check above cannot pass just
    // because no shadows are drawn.
    ASSERT_NE(siblingBelow(shown), nullptr);
    EXPECT_TRUE(siblingBelow(shown)->isVisible());

    // Showing the card again changes the layout, so events are processed before checking that the
    // shadow is back and lies around the card's new place.
    hidden->setVisible(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_TRUE(shadow->geometry().contains(hidden->geometry()));
    hidden->setVisible(false);
    EXPECT_FALSE(shadow->isVisible());
}

// A V3Card takes the whole height when it is alone in a layout of fixed height, unlike the DSCard
// above, and shrinks to its content inside the column that shotHost provides.
TEST(V3CardTest, FillsAFixedHeightButTakesItsContentHeightInAColumn) {
    QWidget fixed;
    auto* fixedLayout = new QVBoxLayout(&fixed);
    fixedLayout->setContentsMargins(0, 0, 0, 0);
    auto* filling = new V3Card(16);
    auto* top = text("Top");
    filling->addContent(top);
    fixedLayout->addWidget(filling);
    fixed.resize(300, 240);
    fixed.show();
    EXPECT_EQ(filling->height(), 240);
    // The spare height goes below the content: the text stays at the top left, moved in by the
    // padding of 16.
    EXPECT_EQ(top->geometry().topLeft(), QPoint(16, 16));

    auto* card = new V3Card(12);
    card->addContent(text("First"));
    card->addContent(text("Second"));
    auto host = talvorn::testing::shotHost(card, 360);
    host->show();
    // Two lines of text, one gap between them and the padding of 12 at top and bottom, which makes
    // the 24.
    const int contentHeight = 2 * text("x")->sizeHint().height() + V3Card::spacing + 24;
    EXPECT_EQ(card->height(), contentHeight);
}

// Puts three cards in one column 24 apart, so that the pictures show them together and each has to
// keep to its own content while sharing the width.
TEST(SurfacesTest, CardsInAColumnTakeTheirPaddedContentHeight) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    auto* plainText = text("A card with a hairline border");
    auto* plain = new DSCard(plainText, 16);
    auto* highlighted = new DSCard(text("A card in a highlight colour"), 12, V3Palette::orange());
    layout->addWidget(plain);
    layout->addWidget(highlighted);
    auto* card = new V3Card(16);
    card->addContent(new KitText("V3 card", V3Palette::heading(), KitSystemColors::label()));
    card->addContent(text("Content stacks 8 points apart on the surface colour."));
    layout->addWidget(card);
    auto host = talvorn::testing::shotHost(column, 480);
    talvorn::testing::shootBothAppearances(*host, "cards");

    // 32 is the padding of 16 above and below. The text's real height is used rather than its
    // hint, so the check holds even if the text wraps.
    EXPECT_EQ(plain->height(), plainText->height() + 32);
    // The host keeps 48 of its 480 points, so the column and the card in it are 432 wide.
    EXPECT_EQ(plain->width(), 480 - 48);
    EXPECT_EQ(highlighted->highlight(), V3Palette::orange());
    EXPECT_EQ(card->radius(), 18);
}

// The height of wrapped text depends on its width, so the card has to pass the question on to its
// content with its padding taken off; a plain size hint would be too low here.
TEST(DSCardTest, ACardAroundWrappedTextGrowsToEveryLineAtItsWidth) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* wrapped = new KitText(QStringLiteral("Keeps the computer awake while the lid is closed and an external "
                                               "display, power and a keyboard are connected, then lets it sleep."),
                                V3Palette::body(), KitSystemColors::label());
    // Zero lifts the limit on the number of lines, so the text may take as many as the width
    // demands.
    wrapped->setMaxLines(0);
    auto* card = new DSCard(wrapped, 12);
    layout->addWidget(card);
    // The stretch takes up the spare part of the 600 points; the card's height then is what it
    // asked for and not what was left over.
    layout->addStretch(1);
    host.resize(220, 600);
    host.show();
    QCoreApplication::processEvents();
    // The padding of 12 on each side leaves the text 196 of the 220 points.
    const int needed = wrapped->heightForWidth(220 - 24);
    // Asserted before the rest, because on a text that fits one or two lines the checks that
    // follow would prove little.
    ASSERT_GT(needed, 2 * wrapped->sizeHint().height()) << "the text wraps onto several lines";
    EXPECT_GE(wrapped->height(), needed) << "no wrapped line is cut";
    EXPECT_EQ(card->height(), needed + 24) << "and the card is no taller than its padded content";
}

TEST(DSCardTest, RepaintingPartOfACardGivesThePixelsOfAWholeRepaint) {
    // A card's children repaint only their rectangles; the card, its shadow and its outline then skip
    // or simplify what lies inside its solid interior. Each part repainted alone must match the whole.
    for (const AppearanceState& look : {appearance(ColorScheme::light, false), appearance(ColorScheme::dark, false),
                                        appearance(ColorScheme::light, true)}) {
        QWidget host;
        DSCard* card = cardOnAPage(host, look);
        host.show();
        QCoreApplication::processEvents();

        // The whole repaint is the reference. It is taken once per appearance, and the parts are
        // then compared with it at the same coordinates.
        const QImage whole = host.grab().toImage();
        const QRect c = card->geometry();
        // The reference itself keeps the rounded corners: its corner pixel is not the card's.
        EXPECT_NE(QColor(whole.pixel(c.topRight())), V3Palette::surface().resolve(look));
        // Chosen so that each way of cutting the work short is met: fully inside, along an edge,
        // across a corner, between the curve and the rectangle, and partly outside the card.
        const QList<QRect> parts{
            c.adjusted(40, 40, -40, -40),                      // inside: skipped or a plain fill
            QRect(c.left() + 30, c.top() + 2, 60, 20),         // along the top edge, under the outline
            QRect(c.left() - 4, c.top() - 4, 24, 24),          // a corner
            QRect(c.right() - 5, c.top(), 5, 5),               // inside the rectangle, outside the curve
            QRect(c.left() + 40, c.bottom() - 10, 80, 30),     // over the bottom edge into the shadow
        };
        for (const QRect& part : parts) {
            QImage partial(whole.size(), whole.format());
            partial.setDevicePixelRatio(whole.devicePixelRatio());
            // Magenta appears nowhere in the page or the card, so a pixel that the partial repaint
            // fails to cover shows up as a difference.
            partial.fill(Qt::magenta);
            // render() puts the top left of the region at the given offset; passing the part's own
            // corner keeps each pixel where it is in the whole picture.
            host.render(&partial, part.topLeft(), QRegion(part));
            for (int y = part.top(); y <= part.bottom(); ++y)
                for (int x = part.left(); x <= part.right(); ++x)
                    ASSERT_EQ(partial.pixel(x, y), whole.pixel(x, y))
                        << "at " << x << "," << y << " of part " << part.x() << "," << part.y() << " "
                        << part.width() << "x" << part.height() << (look.colorScheme == ColorScheme::dark ? " dark" : " light");
        }
    }
}

namespace {

// Every widget a paint event reaches while it is installed.
class PaintWatch final : public QObject {
public:
    // A filter on the application object sees events before their receivers do, whichever widget
    // they are for. It is removed in the destructor, so the watch lasts exactly as long as the
    // object.
    PaintWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    // Holds plain pointers in order of arrival, with repeats when a widget is painted twice. The
    // widgets have to outlive the use of the list.
    QList<QObject*> painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted.append(watched);
        // False lets the event go on to its receiver, so watching does not stop the painting.
        return false;
    }
};

} // namespace

TEST(DSCardTest, ANewFigureInsideACardRepaintsNeitherItsShadowNorItsOutline) {
    // The figure changes every second a statistics view is open; the layers around the card have nothing
    // to draw there, and each paint of theirs costs as much as the figure's own.
    for (const AppearanceState& look : {appearance(ColorScheme::light, false), appearance(ColorScheme::light, true)}) {
        QWidget host;
        host.resize(320, 220);
        // Away from the rounded corners, as a card's figures are.
        auto* content = new QWidget;
        content->setMinimumHeight(120);
        auto* figure = text("12%");
        auto* column = new QVBoxLayout(content);
        column->addStretch();
        column->addWidget(figure);
        column->addStretch();
        auto* card = new DSCard(content, 12);
        (new QVBoxLayout(&host))->addWidget(card);
        KitEnvironment::setAppearance(&host, look);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // Lets the first full paint finish before the watch starts; its events would otherwise be
        // counted as caused by the new figure.
        QCoreApplication::processEvents();

        PaintWatch watch;
        figure->setText(QStringLiteral("13%"));
        QCoreApplication::processEvents();
        // Without this control the loop below would pass on an empty list, for instance if the
        // text had not been repainted at all.
        ASSERT_TRUE(watch.painted.contains(figure)) << "the figure itself is repainted";
        for (QObject* painted : std::as_const(watch.painted)) {
            auto* widget = qobject_cast<QWidget*>(painted);
            ASSERT_TRUE(widget);
            // Qt paints the parents beneath a child that does not cover its area, so the host, the
            // card and the widgets between them and the figure are expected. The shadow and
            // outline layers are not among the figure's ancestors.
            const bool onTheWayDown = widget == &host || widget == card || widget->isAncestorOf(figure) ||
                                      widget == figure;
            EXPECT_TRUE(onTheWayDown) << "a layer around the card was repainted: " << typeid(*widget).name()
                                      << (look.increasedContrast ? " (increased contrast)" : "");
        }
    }
}

namespace {

// Takes the size in points and allocates size times ratio in pixels. The fill is needed because a
// new QImage holds undefined memory.
QImage clearImage(QSize size, qreal ratio) {
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// The largest difference in any channel of any pixel, and where it is.
std::pair<int, QPoint> largestDifference(const QImage& a, const QImage& b, const QRegion& within = QRegion()) {
    // Both images must have the same size, as the bounds come from the first one alone. For equal
    // images the result is 0 at (0, 0); a pixel that differs by 3 in red and by 7 in alpha counts
    // as 7.
    int largest = 0;
    QPoint at;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // An empty region means no limit at all. A region that was calculated and came out
            // empty would therefore compare the whole image, not nothing.
            if (!within.isEmpty() && !within.contains(QPoint(x, y)))
                continue;
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            // Strictly greater, so among equal differences the first one in reading order is
            // reported.
            if (d > largest) {
                largest = d;
                at = QPoint(x, y);
            }
        }
    return {largest, at};
}

} // namespace

// An opaque card lets its shadow leave out the part that it covers. When the fill turns
// translucent that part becomes visible and has to be drawn after all, as it is for a card that
// was translucent from the start.
TEST(DSCardTest, ACardMadeSeeThroughShowsTheShadowUnderItAsAFreshOneDoes) {
    const AppearanceState look = appearance(ColorScheme::light, false);
    const QColor seeThrough(255, 255, 255, 120);
    const auto build = [&](QWidget& host, bool seeThroughAtOnce) {
        DSCard* card = cardOnAPage(host, look);
        // Set before the first show, so this card has never been painted opaque and can serve as
        // the reference.
        if (seeThroughAtOnce)
            card->setFill(AdaptiveColor::fixed(seeThrough));
        host.show();
        QCoreApplication::processEvents();
        return card;
    };
    QWidget fresh, changed;
    build(fresh, true);
    DSCard* card = build(changed, false);
    card->setFill(AdaptiveColor::fixed(seeThrough));
    // The layer sees the change at its next paint and asks for one more, over all of it.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    const auto [largest, at] = largestDifference(fresh.grab().toImage(), changed.grab().toImage());
    EXPECT_EQ(largest, 0) << "at " << at.x() << "," << at.y();
}

// Compares KitOutlinePainter, which may put an outline together from cached pieces, with a single
// stroke of the same path, both drawn in translucent ink so that pieces overlapping at a seam
// would show.
TEST(KitOutlinePainterTest, AnOutlineFromItsPiecesIsTheOutlineStrokedWhole) {
    struct Case {
        QSize size;
        qreal radius;
        qreal width;
        // Seams have to fall between pixels: at a ratio of 1.5 a seam at point 11 would lie at
        // pixel 16.5, in the middle of one.
        qreal ratio;
    };
    const Case cases[] = {
        {{300, 200}, 12, 0.5, 1}, {{640, 420}, 20, 1, 1}, {{300, 200}, 12, 1.5, 2}, {{120, 80}, 0, 1, 1},
        // Stroked whole: too small for pieces, and a pixel ratio whose seams would fall inside pixels.
        {{40, 30}, 12, 1, 1}, {{250, 90}, 16, 1, 1.5},
    };
    for (const Case& c : cases) {
        const QColor ink(20, 40, 200, 90);
        // The image is 20 points larger than the outline, which leaves 10 on each side, so ink
        // that strays outside the rectangle is compared too.
        QImage pieces = clearImage(c.size + QSize(20, 20), c.ratio);
        QImage whole = pieces.copy();
        const QRect rect(QPoint(10, 10), c.size);
        {
            QPainter painter(&pieces);
            KitOutlinePainter::paint(painter, rect, c.radius, c.width, ink);
        }
        {
            QPainter painter(&whole);
            painter.setRenderHint(QPainter::Antialiasing);
            QPen pen(ink);
            pen.setWidthF(c.width);
            painter.setPen(pen);
            // strokeWithin gives the path whose stroke stays inside the rectangle, so the pen's
            // width must be the one passed to it.
            painter.drawPath(KitShapes::strokeWithin(QRectF(rect), c.radius, c.width));
        }
        const auto [difference, at] = largestDifference(pieces, whole);
        // One step of rounding is allowed, because a piece that was drawn first and then copied is
        // rounded once more than a direct stroke.
        EXPECT_LE(difference, 1)
            << c.size.width() << "x" << c.size.height() << " radius " << c.radius << " width " << c.width
            << " ratio " << c.ratio << ", at " << at.x() << "," << at.y();
        // Drawn a second time it comes from the cache, the same.
        QImage again = clearImage(c.size + QSize(20, 20), c.ratio);
        {
            QPainter painter(&again);
            KitOutlinePainter::paint(painter, rect, c.radius, c.width, ink);
        }
        // Compared with the first drawing and not with the stroke, so here no rounding is allowed
        // for: cached pieces must give identical pixels.
        EXPECT_EQ(again, pieces);
    }
}

// Draws the same shadow three times: complete, with the covered area of its surface given, and
// with an area that is too small to count.
TEST(KitShadowPainterTest, AShadowUnderAnOpaqueSurfaceLeavesOutOnlyWhatTheSurfaceCovers) {
    const QRect shape(40, 40, 300, 180);
    const qreal radius = 12;
    // Taken from the surface's own place, while the shadow is drawn 2 points lower; the region
    // tells what will be hidden, not where the shadow lies.
    const QRegion covered = KitShapes::solidInterior(shape, radius);
    const QColor shade(0, 0, 0, 60);
    QImage full = clearImage(QSize(380, 260), 1);
    QImage under = full.copy();
    {
        QPainter painter(&full);
        KitShadowPainter::paint(painter, shape.translated(0, 2), radius, 12, shade);
    }
    {
        QPainter painter(&under);
        KitShadowPainter::paint(painter, shape.translated(0, 2), radius, 12, shade, covered);
    }
    // Outside the covered area the two have to be identical. Inside it they may differ, since the
    // surface painted on top hides it.
    const QRegion outside = QRegion(full.rect()).subtracted(covered);
    EXPECT_EQ(largestDifference(under, full, outside).first, 0);
    // Under the surface, the middle was not blended in.
    EXPECT_EQ(qAlpha(under.pixel(shape.center())), 0);
    EXPECT_GT(qAlpha(full.pixel(shape.center())), 0);
    // A surface that covers only part of the middle gets the whole shadow.
    QImage partly = clearImage(QSize(380, 260), 1);
    {
        QPainter painter(&partly);
        // The right edge is drawn in by half of 300, so the region spans x 40 to 189. The middle
        // is left out as a whole or not at all, so the result equals the full shadow.
        KitShadowPainter::paint(painter, shape.translated(0, 2), radius, 12, shade,
                                QRegion(shape.adjusted(0, 0, -shape.width() / 2, 0)));
    }
    EXPECT_EQ(partly, full);
}

TEST(KitShadowPainterTest, ATallShadowsSidesAreEvenFromCornerToCorner) {
    // The sides are drawn in bands of rows: a band that took its rows from the corners' pieces would
    // show as a seam along the side of a tall card.
    for (const qreal ratio : {1.0, 2.0}) {
        const QRect shape(40, 40, 200, 600);
        QImage image(QSize(280, 680) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            KitShadowPainter::paint(painter, shape, 16, 12, QColor(0, 0, 0, 120));
        }
        // How far the shadow reaches beyond the shape for a blur of 12.
        const int reach = KitShadowPainter::spread(12);
        // The height of a corner piece, measured from the shadow's outer edge: the reach plus the
        // part of the shape that its corner takes up.
        const int slice = KitShapes::cornerExtent(16) + reach;
        // The reach cancels out, so this is the first row below the corner, 40 + cornerExtent(16)
        // in points, turned into pixels by the ratio.
        const int first = int((shape.top() - reach + slice) * ratio);
        // bottom() is the last row inside, so adding 1 gives the true edge: 639 + 1 = 640. The
        // range ends cornerExtent(16) above it, and `last` itself is not compared.
        const int last = int((shape.bottom() + 1 + reach - slice) * ratio);
        int uneven = 0;
        // Between the corners a shadow changes across the side but not along it, so each column
        // has to repeat the pixel of its first row. Each deviating pixel adds 1 to the count.
        for (int y = first; y < last; ++y)
            for (int x = 0; x < image.width(); ++x)
                uneven += image.pixel(x, y) != image.pixel(x, first);
        EXPECT_EQ(uneven, 0) << "at a pixel ratio of " << ratio;
        // The side has a shadow at all.
        EXPECT_LT(qRed(image.pixel(int((shape.left() - 2) * ratio), (first + last) / 2)), 255);
    }
}

TEST(KitShadowPainterTest, AShadowAtTwiceThePixelsHasTheShapeOfOneAtOne) {
    // Each 2 × 2 block of the sharper shadow, averaged, is the shadow's pixel at ratio 1. The corners
    // once came from the wrong part of the cached pieces at ratio 2, and lay off the card.
    const QRect shape(50, 50, 300, 180);
    const auto paintAt = [&](qreal ratio) {
        QImage image(QSize(400, 280) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        // Black shade on white keeps red, green and blue equal, so reading the red channel alone
        // is enough for the comparison.
        image.fill(Qt::white);
        QPainter painter(&image);
        KitShadowPainter::paint(painter, shape, 18, 12, QColor(0, 0, 0, 120));
        return image;
    };
    const QImage once = paintAt(1);
    const QImage twice = paintAt(2);
    int largest = 0;
    QPoint at;
    for (int y = 0; y < once.height(); ++y)
        for (int x = 0; x < once.width(); ++x) {
            // Pixel (x, y) at ratio 1 covers the block from (2x, 2y) to (2x + 1, 2y + 1) at ratio
            // 2; for (3, 5) these are columns 6 and 7 of rows 10 and 11.
            const int sum = qRed(twice.pixel(2 * x, 2 * y)) + qRed(twice.pixel(2 * x + 1, 2 * y)) +
                            qRed(twice.pixel(2 * x, 2 * y + 1)) + qRed(twice.pixel(2 * x + 1, 2 * y + 1));
            // Adding 2 before the integer division rounds to the nearest value: a sum of 1002, or
            // 250.5 per pixel, gives 251, and 1001 gives 250.
            const int averaged = (sum + 2) / 4;
            if (const int d = std::abs(averaged - qRed(once.pixel(x, y))); d > largest) {
                largest = d;
                at = QPoint(x, y);
            }
        }
    // A small tolerance and not equality, because a blur worked out on twice as many pixels does
    // not average to exactly the same values.
    EXPECT_LE(largest, 6) << "at " << at.x() << "," << at.y();
}
