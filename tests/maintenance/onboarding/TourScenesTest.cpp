#include "TALVORN/maintenance/onboarding/ClipboardScene.h"
#include "TALVORN/maintenance/onboarding/WindowsScene.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(WindowsScene, TheWindowsSnapToTheHalvesPhaseByPhaseAndRestSnappedUnderReduceMotion) {
    using Zone = WindowsScene::Zone;
    const QRectF left(6, 20, 165, 228);
    const QRectF right(177, 20, 165, 228);
    const QRectF notes(36, 52, 190, 140);
    const QRectF browser(130, 96, 190, 140);
    const QList<WindowsScene::Layout> phases{
        {std::nullopt, notes, browser}, {Zone::left, left, browser}, {Zone::right, left, right},
        {std::nullopt, left, right},    {std::nullopt, notes, browser}};
    for (int phase = 0; phase < phases.size(); ++phase)
        EXPECT_EQ(WindowsScene::layout(phase), phases[phase]) << "phase " << phase;
    EXPECT_EQ(WindowsScene::zoneFrame(Zone::left), left) << "a zone lights up exactly where its window lands";
    EXPECT_EQ(WindowsScene::zoneFrame(Zone::right), right);
    EXPECT_EQ(left.right() + 6, right.left());
    EXPECT_EQ(right.right() + 6, WindowsScene::desk.width()) << "6-point gaps around the halves";
    EXPECT_EQ(left.bottom() + 6, WindowsScene::desk.height());

    WindowsScene scene;
    EXPECT_EQ(scene.loop().count(), 5);
    EXPECT_EQ(scene.loop().interval(), std::chrono::milliseconds(1100));
    EXPECT_EQ(scene.loop().shownPhase(true), 3) << "reduce motion: both snapped, no zone";
    scene.setShown(true, true);
    EXPECT_FALSE(scene.loop().isStepping());
    scene.setShown(true, false);
    EXPECT_TRUE(scene.loop().isStepping());
    scene.setShown(false, false);
    EXPECT_FALSE(scene.loop().isStepping());

    // Drawn on a clear picture, the snapped windows are white where the halves are.
    QImage picture(TourScene::drawn.toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    scene.paint(painter, true);
    painter.end();
    const qreal scale = TourScene::drawn.width() / WindowsScene::desk.width();
    const qreal top = (TourScene::drawn.height() - WindowsScene::desk.height() * scale) / 2;
    const QColor inLeftHalf = picture.pixelColor(QPointF(left.center().x() * scale, top + 200 * scale).toPoint());
    EXPECT_EQ(inLeftHalf, QColor(Qt::white));
}

TEST(ClipboardScene, ItemsStackNewestFirstThenThePasteKeysPickTheNewest) {
    using Look = ClipboardScene::Look;
    const QList<Look> phases{
        {{}, false, false},           {{0}, false, false},          {{1, 0}, false, false},
        {{2, 1, 0}, false, false},    {{3, 2, 1, 0}, false, false}, {{3, 2, 1, 0}, true, true},
        {{3, 2, 1, 0}, true, false},
    };
    for (int phase = 0; phase < phases.size(); ++phase)
        EXPECT_EQ(ClipboardScene::look(4, phase), phases[phase]) << "phase " << phase;

    ClipboardScene scene(ClipboardScene::demoItems());
    EXPECT_EQ(scene.loop().count(), 7);
    EXPECT_EQ(scene.loop().interval(), std::chrono::milliseconds(900));
    EXPECT_EQ(scene.loop().shownPhase(true), 5) << "the still picture is the paste moment";
    EXPECT_EQ(ClipboardScene::demoItems().size(), 4);
    EXPECT_EQ(ClipboardScene::demoItems()[1].title, QStringLiteral("talvorn.app/help"));

    QImage picture(TourScene::drawn.toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    scene.paint(painter, true);
    painter.end();
    // The picked row on top carries the accent border at its leading edge.
    const qreal left = (TourScene::drawn.width() - 290) / 2;
    const qreal top = (TourScene::drawn.height() - (190 + 14 + 34)) / 2;
    EXPECT_EQ(picture.pixelColor(QPoint(int(left + 1.5), int(top + 22))), QColor(108, 92, 231));
}

} // namespace
} // namespace talvorn
