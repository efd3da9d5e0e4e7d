#include "TALVORN/files/imagetools/ImageQualityFitter.h"

#include <QList>

#include <gtest/gtest.h>

#include <utility>

namespace talvorn {
namespace {

// A stand-in encoder whose output grows with quality and with the square of the edge, recording every
// rendering it is asked for.
struct FakeCodec {
    qint64 bytesPerQualityAtFullEdge = 1000;
    qint64 fullEdge = 4000;
    std::optional<qint64> refusedAbove; // sizes above this fail as too large
    QList<std::pair<qint64, qint64>> calls;

    ImageRenderStep step()
    {
        return [this](qint64 quality, qint64 edge) -> std::expected<EncodedCandidate, ImageToolError> {
            calls.append({quality, edge});
            const double scale = double(edge) / double(fullEdge);
            const auto size = qint64(double(bytesPerQualityAtFullEdge * quality) * scale * scale) + 1;
            if (refusedAbove && size > *refusedAbove)
                return std::unexpected(ImageToolError::limit());
            return EncodedCandidate{QByteArray(size, 'x'), {}, quality};
        };
    }
};

TEST(ImageQualityFitterTest, QualityIsTriedAtTheStartThenTenThenBisected)
{
    FakeCodec codec; // size = 1000·q + 1 at the full edge
    auto fits = ImageBatchQualityFitter::fitQuality(80, 100'000, codec.step(), 4000);
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->quality, 80);
    EXPECT_EQ(codec.calls.size(), 1);

    codec.calls.clear();
    auto between = ImageBatchQualityFitter::fitQuality(80, 57'500, codec.step(), 4000);
    ASSERT_TRUE(between);
    EXPECT_EQ(between->quality, 57) << "58 renders to 58,001 bytes, over the target";
    EXPECT_EQ(codec.calls.at(0).first, 80);
    EXPECT_EQ(codec.calls.at(1).first, 10);
    EXPECT_LE(codec.calls.size(), 2 + 7);

    codec.calls.clear();
    auto eleven = ImageBatchQualityFitter::fitQuality(11, 10'500, codec.step(), 4000);
    EXPECT_EQ(eleven->quality, 10);
    EXPECT_EQ(codec.calls.size(), 2) << "no bisection below 12";

    codec.calls.clear();
    auto ten = ImageBatchQualityFitter::fitQuality(10, 500, codec.step(), 4000);
    EXPECT_EQ(ten->quality, 10) << "over the target, and nothing lower is tried";
    EXPECT_EQ(codec.calls.size(), 1);

    EXPECT_EQ(ImageBatchQualityFitter::fitQuality(9, 500, codec.step(), 4000).error().kind,
              ImageToolError::Kind::encode);
    EXPECT_EQ(ImageBatchQualityFitter::fitQuality(80, 0, codec.step(), 4000).error().kind,
              ImageToolError::Kind::encode);
}

TEST(ImageQualityFitterTest, TheEdgeShrinksInBoundedStepsToTheFloorAndKeepsTheSmallestMiss)
{
    FakeCodec codec;
    // Lossless: only the edge moves; a result twice the target gives the factor √0.5 × 0.92 ≈ 0.65.
    auto lossless = ImageBatchQualityFitter::fitImage(4000, false, 85, 50'001, codec.step());
    ASSERT_TRUE(lossless);
    EXPECT_LE(lossless->data.size(), 50'001);
    EXPECT_EQ(codec.calls.at(0), std::make_pair(qint64(100), qint64(4000)));
    EXPECT_EQ(codec.calls.at(1).second, 2602);
    for (const auto& call : codec.calls)
        EXPECT_EQ(call.first, 100);

    // Unreachable even at 640 px and quality 10: the smallest rendering, over the target.
    codec.calls.clear();
    auto missed = ImageBatchQualityFitter::fitImage(4000, true, 85, 10, codec.step());
    ASSERT_TRUE(missed);
    EXPECT_EQ(codec.calls.last().second, 640);
    EXPECT_EQ(missed->data.size(), qint64(10'000.0 * 0.16 * 0.16) + 1);
    for (qsizetype i = 2; i < codec.calls.size(); i += 2)
        EXPECT_GE(codec.calls.at(i).second, codec.calls.at(i - 2).second / 2) << "a step is at least half the edge";

    // A small picture's floor is its own edge: only the quality is searched.
    codec.calls.clear();
    ASSERT_TRUE(ImageBatchQualityFitter::fitImage(500, true, 85, 10, codec.step()));
    for (const auto& call : codec.calls)
        EXPECT_EQ(call.second, 500);

    // Renderings the encoder refuses as too large halve the edge; with none ever made it is a limit.
    FakeCodec refusing;
    refusing.refusedAbove = 0;
    auto none = ImageBatchQualityFitter::fitImage(4000, false, 85, 1000, refusing.step());
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().kind, ImageToolError::Kind::limit);
    EXPECT_EQ(refusing.calls.at(1).second, 2000);
}

} // namespace
} // namespace talvorn
