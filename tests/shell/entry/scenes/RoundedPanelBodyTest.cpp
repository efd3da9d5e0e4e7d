/*
 * Renders RoundedPanelBody into a transparent image and judges it pixel by pixel. One test fills
 * the panel with a solid colour and checks that the corners are cut off at two sizes. The other
 * uses empty content, so that the panel's own surface shows, and compares its opacity and edge
 * under different appearance settings.
 */
#include "TALVORN/shell/entry/scenes/RoundedPanelBody.h"

#include "tests/support/TestSupport.h"

#include <QImage>
#include <QPalette>

namespace talvorn {
namespace {

const QColor contentColor(30, 120, 220);

QWidget* filledContent() {
    // The fill covers the whole rectangle, corners included, so a corner without this colour must
    // have been clipped by the panel.
    auto* content = new QWidget;
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, contentColor);
    content->setPalette(palette);
    return content;
}

QImage render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory. Clearing it first means that any alpha found later
    // was painted by the widget.
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool isContent(const QImage& image, int x, int y) {
    // The match is exact, so a blended pixel on a smoothed edge does not count as content.
    return image.pixelColor(x, y) == contentColor;
}

// The four corner pixels and a pixel just inside each corner along the diagonal of the radius.
void expectClippedCorners(const QImage& image, int radius) {
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)})
        EXPECT_FALSE(isContent(image, corner.x(), corner.y())) << corner.x() << "," << corner.y();
    // For radius 22 in a 240 by 160 image, the points are (22, 22), (217, 22), (22, 137) and (217,
    // 137).
    const int inside = radius;
    for (const QPoint point : {QPoint(inside, inside), QPoint(right - inside, inside),
                               QPoint(inside, bottom - inside), QPoint(right - inside, bottom - inside)})
        EXPECT_TRUE(isContent(image, point.x(), point.y())) << point.x() << "," << point.y();
}

TEST(RoundedPanelBodyTest, ClipsTheContentToTheRadiusAtAnySize) {
    RoundedPanelBody body(filledContent(), 22, {});
    body.resize(240, 160);
    body.show();
    talvorn::testing::writeShot(body, QStringLiteral("rounded-panel-body"));
    expectClippedCorners(render(body), 22);
    EXPECT_TRUE(isContent(render(body), 120, 80));

    // The panel is already visible, so the clip has to follow the new size. At (250, 0) the
    // content must reach the top edge between the corners.
    body.resize(500, 300);
    expectClippedCorners(render(body), 22);
    EXPECT_TRUE(isContent(render(body), 250, 0));
}

TEST(RoundedPanelBodyTest, TranslucentUnlessTransparencyIsReducedOrNoCompositorRuns) {
    struct Case {
        RoundedPanelBody::Appearance appearance;
        bool opaque;
    };
    // The panel may be translucent only with reduceTransparency false and the second flag true;
    // changing either one alone makes it opaque.
    for (const Case c : {Case{{false, true}, false}, Case{{true, true}, true}, Case{{false, false}, true}}) {
        RoundedPanelBody body(new QWidget, 16, c.appearance);
        body.resize(200, 120);
        body.show();
        const QImage image = render(body);
        EXPECT_EQ(body.isOpaque(), c.opaque);
        const QColor centre = image.pixelColor(100, 60);
        if (c.opaque)
            EXPECT_EQ(centre.alpha(), 255);
        else
            EXPECT_LT(centre.alpha(), 255);
        // Even the translucent surface must paint something, so an alpha of 0 would be a failure.
        EXPECT_GT(centre.alpha(), 0);
        // Rounded either way: the very corner stays clear.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        // The thin border darkens the edge against the surface it encloses.
        const QColor edge = image.pixelColor(100, 0);
        EXPECT_NE(edge, centre);
        // Two cases are opaque, and the extra condition picks one of them so that the picture is
        // written once.
        if (c.opaque && c.appearance.reduceTransparency)
            talvorn::testing::writeShot(body, QStringLiteral("rounded-panel-body-opaque"));
    }
}

} // namespace
} // namespace talvorn
