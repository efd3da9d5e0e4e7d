#include "TALVORN/capture/ocr/VisionJob.h"

#include <QFont>
#include <QPainter>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

QImage printed(const QStringList& lines) {
    QImage picture(900, 90 * int(lines.size()) + 40, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(30, 70 + 90 * i, lines[i]);
    return picture;
}

// The engine is opened on first use; this reads real lines through it, so a missing symbol or a
// wrong table entry shows here rather than the first time someone recognises a capture.
TEST(VisionJobTest, ReadsPrintedLinesInOrderAndACancelledJobSaysSo) {
    VisionJob job(printed({QStringLiteral("Quarterly report"), QStringLiteral("Seven apples left")}));
    const auto output = job.perform();
    ASSERT_TRUE(output.has_value()) << output.error().message.toStdString();
    ASSERT_EQ(output->lines.size(), 2u);
    EXPECT_EQ(output->lines[0].text, QStringLiteral("Quarterly report"));
    EXPECT_EQ(output->lines[1].text, QStringLiteral("Seven apples left"));
    // Boxes have a lower-left origin: the first line stands higher.
    EXPECT_GT(output->lines[0].box.y(), output->lines[1].box.y());
    EXPECT_GT(output->lines[0].confidence, 0.65f);

    VisionJob cancelled(printed({QStringLiteral("Never read")}));
    cancelled.cancel();
    const auto none = cancelled.perform();
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().kind, OCRError::Kind::cancelled);

    VisionJob blank(printed({}));
    const auto empty = blank.perform();
    ASSERT_TRUE(empty.has_value()) << empty.error().message.toStdString();
    EXPECT_TRUE(empty->lines.empty());
}

} // namespace
} // namespace talvorn
