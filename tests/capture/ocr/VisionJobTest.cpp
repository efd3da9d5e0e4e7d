#include "TALVORN/capture/ocr/VisionJob.h"
#include "platform/libraries/SystemLibrary.h"

#include <QFont>
#include <QPainter>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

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

// The engine's OpenMP threads spin while they wait: with one per core a busy machine took over a
// minute for what takes a second. Asked of the OpenMP library itself, on the thread the job ran on.
TEST(VisionJobTest, TheEngineRunsOnTheThreadThatCalledIt) {
    auto openMP = platform::SystemLibrary::open({"libgomp.so.1"}, QStringLiteral("the test"));
    ASSERT_TRUE(openMP.has_value()) << openMP.error().message.toStdString();
    int (*activeLevels)() = nullptr;
    openMP->resolve(activeLevels, "omp_get_max_active_levels");
    ASSERT_TRUE(openMP->finish().has_value());
    std::optional<int> levels;
    std::thread worker([&] {
        VisionJob job(printed({QStringLiteral("One")}));
        if (job.perform())
            levels = activeLevels();
    });
    worker.join();
    EXPECT_EQ(levels, 0) << "no parallel team under the engine";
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
