#include "TALVORN/island/views/IslandShape.h"
#include "TALVORN/island/views/IslandView.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(IslandShape, FlaresIntoTheTopEdgeRoundsTheBottomAndDrawsNothingTooSmall) {
    const IslandShape shape{12, 6};
    EXPECT_TRUE(shape.path(QRectF(0, 0, 1, 30)).isEmpty());
    EXPECT_TRUE(shape.path(QRectF(0, 0, 200, 1)).isEmpty());
    const QPainterPath path = shape.path(QRectF(10, 0, 200, 32));
    EXPECT_EQ(path.boundingRect(), QRectF(10, 0, 200, 32));
    // The top corners reach the edge's full width; the sides stand in by the shoulder below them.
    EXPECT_TRUE(path.contains(QPointF(12, 0.1)));
    EXPECT_FALSE(path.contains(QPointF(12, 20)));
    EXPECT_TRUE(path.contains(QPointF(17, 20)));
    // The bottom corners are rounded off.
    EXPECT_FALSE(path.contains(QPointF(16.5, 31.5)));
    EXPECT_TRUE(path.contains(QPointF(110, 31.5)));
}

// The bare island at each phase's size, as the controller gives it for a 1920-wide screen.
TEST(IslandView, FillsTheShapeBlackAtEachPhasesSize) {
    struct Phase {
        const char* name;
        QRectF island;
        double radius;
        std::optional<QRectF> bubble;
    };
    const Phase phases[] = {
        {"compact", QRectF(241, 0, 278, 24), 12, QRectF(525, 0, 32, 24)},
        {"notice", QRectF(210, 0, 340, 70), 20, std::nullopt},
        {"open", QRectF(80, 0, 600, 204), 28, std::nullopt},
        {"drop", QRectF(100, 0, 560, 156), 28, std::nullopt},
    };
    for (const Phase& phase : phases) {
        IslandView view;
        view.resize(760, 440);
        view.setShape(phase.island, phase.radius, phase.bubble);
        const QImage image = view.grab().toImage();
        const QPoint inside = phase.island.center().toPoint();
        EXPECT_EQ(image.pixelColor(inside), QColor(Qt::black)) << phase.name;
        EXPECT_EQ(image.pixelColor(QPoint(5, 430)).alpha(), 0) << phase.name;
        EXPECT_EQ(image.pixelColor((phase.island.bottomLeft() + QPointF(1, -1)).toPoint()).alpha(), 0)
            << phase.name << ": the bottom corner is rounded";
        if (phase.bubble) {
            EXPECT_EQ(image.pixelColor(phase.bubble->center().toPoint()), QColor(Qt::black)) << phase.name;
        }
        EXPECT_TRUE(view.drawnRegion().contains(inside));
        testing::writeShot(view, QStringLiteral("island-shape-%1").arg(QLatin1String(phase.name)));
    }
}

} // namespace
} // namespace talvorn
