/*
 * Checks what a glyph state turns into: an accessibility label, the name and SVG of a symbolic
 * icon, the geometry of the mark, and a status image. The state factories feed these outputs, so a
 * state is covered for naming and for the contact sheet only once it is listed in both places. The
 * image checks read pixels at fixed logical positions and scale them by the image's device pixel
 * ratio, which relies on the mark standing at the left edge with its sign to the right.
 */
#include "TALVORN/kit/TalvornGlyph.h"

#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace talvorn {
namespace {

TEST(TalvornGlyphTest, StatesAndTheirLabels) {
    EXPECT_EQ(TalvornGlyphState::awake(), TalvornGlyphState::awake());
    // Equality has to look at the sequence's text as well as the kind of state; compared by kind
    // alone, 2/5 and 3/5 would count as the same.
    EXPECT_NE(TalvornGlyphState::sequence(QStringLiteral("2/5")), TalvornGlyphState::sequence(QStringLiteral("3/5")));
    EXPECT_EQ(TalvornGlyphState::idle().accessibilityLabel(), QStringLiteral("TALVORN"));
    EXPECT_EQ(TalvornGlyphState::sequence(QStringLiteral("2/5")).accessibilityLabel(),
              QStringLiteral("TALVORN, paste sequence 2/5"));
    EXPECT_EQ(TalvornGlyphState::microphoneMuted().accessibilityLabel(), QStringLiteral("TALVORN, microphone muted"));
}

// A tray caches icons by name, so every different drawing needs a name of its own, and a name becomes a
// file name: only digits of a paste sequence's text may reach it.
TEST(TalvornGlyphTest, SymbolicIconsHaveANamePerDrawing) {
    // The row with "..12/15" carries characters that must not reach a file name: the dots go, the
    // slash becomes "-of-", and sequence-12-of-15 remains.
    const struct {
        TalvornGlyphState state;
        const char* name;
    } cases[] = {
        {TalvornGlyphState::idle(), "app.talvorn.TALVORN-symbolic"},
        {TalvornGlyphState::awake(), "app.talvorn.TALVORN-awake-symbolic"},
        {TalvornGlyphState::recording(), "app.talvorn.TALVORN-recording-symbolic"},
        {TalvornGlyphState::microphoneMuted(), "app.talvorn.TALVORN-microphone-muted-symbolic"},
        {TalvornGlyphState::attention(), "app.talvorn.TALVORN-attention-symbolic"},
        {TalvornGlyphState::sequence(QStringLiteral("2/5")), "app.talvorn.TALVORN-sequence-2-of-5-symbolic"},
        {TalvornGlyphState::sequence(QStringLiteral("..12/15")), "app.talvorn.TALVORN-sequence-12-of-15-symbolic"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(TalvornGlyph::symbolicName(row.state), QString::fromLatin1(row.name));
        const QByteArray svg = TalvornGlyph::symbolicSvg(row.state);
        EXPECT_TRUE(svg.contains("<svg")) << row.name;
        EXPECT_TRUE(svg.contains("#bebebe")) << row.name << ": drawn in the grey hosts recolour";
    }
}

TEST(TalvornGlyphTest, MarkKeepsItsProportionsCentred) {
    const TalvornMarkShape bands{TalvornMarkShape::Part::bands};
    const QRectF narrow = bands.path(QRectF(0, 0, 10, 16)).boundingRect();
    const QRectF wide = bands.path(QRectF(0, 0, 20, 16)).boundingRect();
    EXPECT_NEAR(narrow.height(), wide.height(), 1e-9);
    // The bands may sit off centre, but by the same amount in both boxes, whose middles are 5 and
    // 10: bands centred on 4.5 in the narrow box belong at 9.5 in the wide one.
    EXPECT_NEAR(wide.center().x(), 10 + (narrow.center().x() - 5), 1e-9);
    EXPECT_LT(TalvornMarkShape{TalvornMarkShape::Part::fold}.path(QRectF(0, 0, 10, 16)).boundingRect().width(),
              narrow.width());
}

TEST(TalvornGlyphTest, StatusImagesInkAndSigns) {
    const std::optional<QImage> idle = TalvornGlyph::statusImage(TalvornGlyphState::idle(), false);
    // An assertion that ends the test, because the lines below dereference the optional.
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->deviceIndependentSize(), QSizeF(10, 16)) << "the mark alone";
    EXPECT_EQ(idle->text(QStringLiteral("Description")), QStringLiteral("TALVORN"));

    const auto inkOf = [](const QImage& image, QColor avoid) {
        // The most opaque pixel of the mark's column that is not the sign's colour.
        QColor best(Qt::transparent);
        for (int y = 0; y < image.height(); ++y) {
            // Only the leftmost 4 logical pixels are scanned, which is 8 device columns at a ratio
            // of 2, so the sign beside the mark stays out of the sample.
            for (int x = 0; x < int(4 * image.devicePixelRatio()); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() > best.alpha() && c.rgb() != avoid.rgb())
                    best = c;
            }
        }
        return best;
    };
    EXPECT_EQ(inkOf(*idle, Qt::transparent).rgb(), QColor(Qt::black).rgb());

    const std::optional<QImage> recording = TalvornGlyph::statusImage(TalvornGlyphState::recording(), true);
    ASSERT_TRUE(recording);
    // The sign adds 9 logical pixels to the 10 of the bare mark; the height stays 16.
    EXPECT_EQ(recording->deviceIndependentSize(), QSizeF(19, 16));
    EXPECT_EQ(inkOf(*recording, Qt::transparent).rgb(), QColor(Qt::white).rgb()) << "light ink on a dark panel";
    const qreal scale = recording->devicePixelRatio();
    // pixelColor counts device pixels, so the logical point (15.5, 8) becomes (31, 16) at a ratio
    // of 2. It lies to the right of the mark's 10 pixels, inside the dot.
    EXPECT_EQ(recording->pixelColor(int(15.5 * scale), int(8 * scale)).rgb(), QColor(255, 59, 48).rgb())
        << "the red dot";

    const std::optional<QImage> sequence =
        TalvornGlyph::statusImage(TalvornGlyphState::sequence(QStringLiteral("12/15")), false);
    ASSERT_TRUE(sequence);
    // Only a lower bound, since the width of drawn text varies with the font.
    EXPECT_GT(sequence->deviceIndependentSize().width(), 30) << "the text follows the mark";

    // Every state side by side, light and dark, for a look.
    QImage sheet(QSize(240, 48), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::gray);
    QPainter painter(&sheet);
    // Six states at a step of 40 take up the sheet's 240 pixels, with the light row in the upper
    // 24 and the dark row in the lower. A seventh state needs a wider sheet.
    int x = 4;
    for (const TalvornGlyphState& state :
         {TalvornGlyphState::idle(), TalvornGlyphState::awake(), TalvornGlyphState::recording(),
          TalvornGlyphState::microphoneMuted(), TalvornGlyphState::attention(),
          TalvornGlyphState::sequence(QStringLiteral("2/5"))}) {
        for (const bool dark : {false, true}) {
            const QImage image = *TalvornGlyph::statusImage(state, dark);
            painter.fillRect(QRect(x - 2, dark ? 24 : 0, 40, 24), dark ? QColor(30, 30, 30) : QColor(235, 235, 235));
            painter.drawImage(QPointF(x, dark ? 28 : 4), image);
        }
        x += 40;
    }
    // Painting is finished before the sheet is converted to a pixmap.
    painter.end();
    QLabel label;
    label.setPixmap(QPixmap::fromImage(sheet));
    label.resize(sheet.size());
    testing::writeShot(label, QStringLiteral("status-item-glyphs"));
}

} // namespace
} // namespace talvorn
