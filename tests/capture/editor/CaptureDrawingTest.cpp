/*
 * Checks how drags, strokes and typed text become edits, without a window or a rendered picture. A
 * tool, a style and two points go into commit, which gives back an edit, a text position or
 * neither, together with the next step number. Further tests cover sizes that follow the picture,
 * crop shapes and snapped lines. The last one covers the canvas layout, which translates positions
 * on screen into the picture coordinates that edits use.
 */
#include "TALVORN/capture/editor/CaptureDrawing.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using T = CaptureEditorTool;
using K = ScreenshotEdit::Kind;
// All expected sizes and limits below are worked out for this picture, so changing it means
// working them out again.
const QSize picture(1920, 1080);

// Fixes the step number at 1 and drops the rest of the outcome, for tests that look at the edit
// alone.
std::optional<ScreenshotEdit> drawn(T tool, QPointF start, QPointF end, const CaptureEditorStyle& style = {},
                                    const QList<QPointF>& pen = {}) {
    return CaptureDrawing::commit(tool, style, start, end, pen, 1, picture).edit;
}

TEST(CaptureDrawingTest, GesturesBelowEachToolsThresholdMakeNothing) {
    // Arrows and lines need a drag of 6, so 105.9 from 100 is too short. Areas need 4 in both
    // directions and a crop 8, so a crop 7 wide fails even when it is 100 high. Steps and
    // magnifiers need no drag, and pen and marker make nothing here because they are built from
    // the stroke points, which are empty.
    const struct {
        T tool;
        QPointF end;
        bool makes;
    } cases[] = {
        {T::arrow, {100, 100}, false}, {T::arrow, {105.9, 100}, false}, {T::arrow, {106, 100}, true},
        {T::line, {105.9, 100}, false}, {T::line, {100, 106}, true},
        {T::box, {104, 103}, false},   {T::box, {104, 104}, true},     {T::ellipse, {104, 103}, false},
        {T::highlight, {104, 104}, true}, {T::blur, {103, 104}, false}, {T::spotlight, {104, 104}, true},
        {T::blackOut, {104, 103}, false}, {T::crop, {107, 200}, false}, {T::crop, {108, 108}, true},
        {T::select, {300, 300}, false},   {T::number, {100, 100}, true}, {T::magnify, {100, 100}, true},
        {T::pen, {200, 200}, false},      {T::marker, {200, 200}, false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(drawn(row.tool, {100, 100}, row.end).has_value(), row.makes)
            << editortools::texts(row.tool).rawValue << " to " << row.end.x() << ", " << row.end.y();
}

TEST(CaptureDrawingTest, CornersDropTheirFractionsAndTheStyleMakesTheEdit) {
    CaptureEditorStyle style;
    style.boxShape = ScreenshotShapeKind::rounded;
    style.fill = 25;
    // Dragged up and to the left: the corners become 10, 20 and 3, 4, and the region starts at the
    // smaller one with size 7 by 16. The arrow below keeps its start and end as drawn, since
    // swapping them would turn it around.
    auto box = drawn(T::box, {10.9, 20.9}, {3.2, 4.7}, style);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->kind, K::shape);
    EXPECT_EQ(box->region, (ScreenshotRegion{3, 4, 7, 16}));
    EXPECT_EQ(box->shape, ScreenshotShapeKind::rounded);
    EXPECT_EQ(box->second, 25);
    // The ellipse tool gives an oval whatever box shape the style holds.
    EXPECT_EQ(drawn(T::ellipse, {0, 0}, {50, 50}, style)->shape, ScreenshotShapeKind::oval);
    auto arrow = drawn(T::arrow, {10.9, 20.9}, {3.2, 4.7});
    EXPECT_EQ(arrow->start, (ScreenshotPoint{10, 20}));
    EXPECT_EQ(arrow->end, (ScreenshotPoint{3, 4}));
    style.curved = true;
    EXPECT_EQ(drawn(T::arrow, {0, 0}, {50, 50}, style)->kind, K::curvedArrow);
    style.pixelate = true;
    EXPECT_EQ(drawn(T::blur, {0, 0}, {50, 50}, style)->kind, K::pixelateStrength);
    EXPECT_EQ(drawn(T::blur, {0, 0}, {50, 50}, style)->first, 5);
    style.pixelate = false;
    EXPECT_EQ(drawn(T::blur, {0, 0}, {50, 50}, style)->kind, K::blurStrength);
    EXPECT_EQ(drawn(T::blackOut, {0, 0}, {50, 50})->kind, K::cover);
    EXPECT_EQ(drawn(T::highlight, {0, 0}, {50, 50})->first, 35);
    EXPECT_EQ(drawn(T::magnify, {0, 0}, {50, 50})->second, 200);
}

TEST(CaptureDrawingTest, StepsCountUpToNinetyNineAndStrokesKeepTheirFirstFourThousandPoints) {
    QList<int> shown;
    int number = 98;
    for (int i = 0; i < 5; ++i) {
        const auto outcome = CaptureDrawing::commit(T::number, {}, {10, 10}, {10, 10}, {}, number, picture);
        // A step is made by a mere click, so the edit can be read without a check. Passing
        // nextNumber back in shows that the count stays at 99.
        shown.append(int(outcome.edit->first));
        number = outcome.nextNumber;
    }
    EXPECT_EQ(shown, (QList<int>{98, 99, 99, 99, 99}));
    QList<QPointF> points;
    // 500 points too many, with x wrapped at 1900 so that each lies inside the picture.
    for (int i = 0; i < 4500; ++i)
        points.append({double(i % 1900), 10.5});
    EXPECT_EQ(drawn(T::pen, {0, 0}, {0, 0}, {}, points)->points.size(), 4000);
    EXPECT_EQ(drawn(T::marker, {0, 0}, {0, 0}, {}, points.first(2))->kind, K::marker);
    // The text tool makes no edit yet. It gives back where to type, with the fractions kept, and
    // textEdit makes the edit once there is text.
    const auto text = CaptureDrawing::commit(T::text, {}, {10.5, 20.25}, {10.5, 20.25}, {}, 1, picture);
    EXPECT_FALSE(text.edit);
    EXPECT_EQ(text.textPoint, QPointF(10.5, 20.25));
}

TEST(CaptureDrawingTest, PixelSizesGrowWithThePicture) {
    const double unit = CaptureEditorStyle::annotationScale(picture);
    EXPECT_DOUBLE_EQ(unit, 3.375);
    // The style values are set here so that other defaults wouldn't move the expected numbers. The
    // results are whole pixels.
    CaptureEditorStyle style;
    style.thickness = 4;
    style.textScale = 1;
    style.stepScale = 1;
    style.magnifierSize = 1;
    style.markerScale = 1;
    EXPECT_EQ(CaptureDrawing::lineWidth(style, unit), 9);
    EXPECT_EQ(CaptureDrawing::textSize(style, unit), 27);
    EXPECT_EQ(CaptureDrawing::stepDiameter(style, unit), 18);
    EXPECT_EQ(CaptureDrawing::magnifierRadius(style, unit), 27);
    EXPECT_EQ(CaptureDrawing::markerWidth(style, unit), 30);
    // 3.375 is 1080 / 320, while 480 / 320 would be just 1.5, so the 2 here acts as a lower bound
    // for small pictures.
    EXPECT_DOUBLE_EQ(CaptureEditorStyle::annotationScale(QSize(640, 480)), 2);
}

TEST(CaptureDrawingTest, CropDragsHoldTheirShapeAndShiftSnapsLines) {
    // The result is the largest rectangle of the shape that fits into the drag. Shape 1 is 16:9:
    // 1000 wide gives 562.5 high, and 800 to the left from 1800, 100 gives 450 down to 550. A drag
    // without height collapses onto its start.
    const auto end = [](qint64 shape, QPointF s, QPointF e) { return CaptureDrawing::constrainedCropEnd(shape, s, e, picture); };
    EXPECT_EQ(end(1, {0, 0}, {1000, 1000}), QPointF(1000, 562.5));
    EXPECT_EQ(end(1, {1800, 100}, {1000, 1000}), QPointF(1000, 550));
    EXPECT_EQ(end(3, {100, 100}, {500, 100}), QPointF(100, 100));
    EXPECT_EQ(end(0, {0, 0}, {7, 100}), QPointF(7, 100));
    EXPECT_EQ(end(9, {0, 0}, {900, 900}), QPointF(900 * 9.0 / 16, 900));
    // The length is kept and the angle goes to the nearest multiple of 45 degrees. 100, 30 is
    // 104.403 long at 16.7 degrees and becomes level; 100, 60 is 116.619 long at 31 degrees and
    // becomes a diagonal with 82.462 each way.
    const QPointF level = CaptureDrawing::snapped({100, 100}, {200, 130});
    EXPECT_NEAR(level.x(), 204.403, 0.001);
    EXPECT_NEAR(level.y(), 100, 1e-9);
    const QPointF diagonal = CaptureDrawing::snapped({100, 100}, {200, 160});
    EXPECT_NEAR(diagonal.x(), 182.462, 0.001);
    EXPECT_NEAR(diagonal.y(), 182.462, 0.001);
}

TEST(CaptureDrawingTest, TypedTextBecomesALabelOrATextBoxOfItsLines) {
    CaptureEditorStyle style;
    EXPECT_FALSE(CaptureDrawing::textEdit(style, {10, 10}, QStringLiteral("  \n "), picture));
    auto label = CaptureDrawing::textEdit(style, {10.7, 20.2}, QStringLiteral("Hi"), picture);
    EXPECT_EQ(label->kind, K::label);
    EXPECT_EQ(label->start, (ScreenshotPoint{10, 20}));
    style.labelled = false;
    const qint64 size = CaptureDrawing::textSize(style, 3.375);
    auto text = CaptureDrawing::textEdit(style, {10, 20}, QStringLiteral("a\n\nb"), picture);
    EXPECT_EQ(text->kind, K::text);
    // The empty line in the middle counts: three lines at twice the text size make 6 × size.
    EXPECT_EQ(text->region, (ScreenshotRegion{10, 20, 1280, 6 * size}));
    // Text placed on the right edge has no room left, and its width is held at 1 so that the
    // region isn't empty.
    EXPECT_EQ(CaptureDrawing::textEdit(style, {1920, 20}, QStringLiteral("edge"), picture)->region.width, 1);
    EXPECT_EQ(CaptureDrawing::textEdit(style, {0, 0}, QString(1500, QLatin1Char('x')), picture)->text.size(), 1000);
}

TEST(CaptureDrawingTest, TheCanvasMapsPointsIntoThePictureAndHoldsThemThere) {
    // The picture is centred in the view: (400 − 200) / 2 and (300 − 100) / 2 both leave 100. A
    // point outside is moved to the nearest edge, so 0, 500 becomes 0, 100.
    const auto layout = CanvasLayout::make({200, 100}, {400, 300}, 1);
    ASSERT_TRUE(layout);
    EXPECT_DOUBLE_EQ(layout->scale, 1);
    EXPECT_EQ(layout->picture, QRectF(100, 100, 200, 100));
    EXPECT_EQ(layout->toImage({150, 120}), QPointF(50, 20));
    EXPECT_EQ(layout->toImage({0, 500}), QPointF(0, 100));
    // The right edge, 100 + 200 = 300, no longer belongs to the picture, while the top left corner
    // does.
    EXPECT_FALSE(layout->contains({300, 150}));
    EXPECT_TRUE(layout->contains({100, 100}));
    const auto zoomed = CanvasLayout::make({1000, 1000}, {500, 500}, 2);
    EXPECT_DOUBLE_EQ(zoomed->scale, 1);
    // The canvas is 40 larger than the scaled picture in each direction, and it may be larger than
    // the view it is shown in.
    EXPECT_EQ(zoomed->canvasSize, QSizeF(1040, 1040));
    // A view just 20 wide leaves no room for the picture, so there is no layout and callers must
    // check for that.
    EXPECT_FALSE(CanvasLayout::make({200, 100}, {20, 300}, 1));
}

} // namespace
} // namespace talvorn
