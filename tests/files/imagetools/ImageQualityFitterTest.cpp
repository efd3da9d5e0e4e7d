#include "TALVORN/files/imagetools/ImageQualityFitter.h"

#include <QList>

#include <gtest/gtest.h>

#include <tuple>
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
    EXPECT_EQ(none.error().kind, ImageToolError::Kind::outputLimit);
    EXPECT_EQ(refusing.calls.at(1).second, 2000);
}


// A stand-in batch: every picture's size grows with quality and the square of the edge; one picture may
// be reported changed on disk.
struct FakeBatch {
    qint64 bytesPerQuality = 1000;
    qint64 fullEdge = 4000;
    std::optional<qsizetype> changedIndex;
    QList<std::tuple<qsizetype, qint64, qint64>> calls;
    QList<ArchiveProgress> reports;

    ImageBatchRenderStep step()
    {
        return [this](qsizetype index, qint64 quality, qint64 edge) -> std::expected<ImageToolResult, ImageToolFailure> {
            calls.append({index, quality, edge});
            if (changedIndex == index)
                return std::unexpected(ImageToolError::changed());
            const double scale = double(edge) / double(fullEdge);
            ImageToolResult result;
            result.name = QStringLiteral("%1.jpg").arg(index);
            result.data.resize(qint64(double(bytesPerQuality * quality) * scale * scale) + 1);
            result.width = edge;
            result.quality = quality;
            return result;
        };
    }
    ImageToolProgress progress()
    {
        return [this](const ArchiveProgress& report) { reports.append(report); };
    }
};

const QStringList threePaths{QStringLiteral("Trip/a.jpg"), QStringLiteral("Trip/b.jpg"), QStringLiteral("Trip/c.jpg")};

TEST(ImageQualityFitterTest, ABatchThatFitsAtTheStartIsRenderedOnceWithProgressPerPicture)
{
    FakeBatch batch;
    auto fitted = ImageBatchQualityFitter::fitBatch(80, 1600, 10'000'000, true, threePaths, batch.step(), batch.progress());
    ASSERT_TRUE(fitted) << fitted.error().message.toStdString();
    ASSERT_EQ(fitted->size(), 3);
    EXPECT_EQ(batch.calls.size(), 3);
    ASSERT_EQ(batch.reports.size(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        EXPECT_EQ(batch.reports.at(i).phase, QStringLiteral("Fitting Batch · 1600 px · 80%"));
        EXPECT_EQ(batch.reports.at(i).item, threePaths.at(i));
        EXPECT_EQ(batch.reports.at(i).completedItems, i);
        EXPECT_EQ(batch.reports.at(i).totalItems, 3);
        EXPECT_EQ(fitted->at(i).name, QStringLiteral("%1.jpg").arg(i));
    }
}

TEST(ImageQualityFitterTest, ABatchSharesOneQualityFoundByTheSameSearch)
{
    // The sum is 3·(1000·q + 1): a target of 3·57,001 fits 57 but not 58.
    FakeBatch batch;
    auto fitted = ImageBatchQualityFitter::fitBatch(80, 4000, 3 * 57'001, true, threePaths, batch.step(), {});
    ASSERT_TRUE(fitted);
    for (const ImageToolResult& result : *fitted) {
        EXPECT_EQ(result.quality, 57);
        EXPECT_EQ(result.width, 4000);
    }
    // Whole renderings only: every quality tried was tried for all three pictures.
    EXPECT_EQ(batch.calls.size() % 3, 0);

    // Lossless: only the edge comes down, and the quality asked is always 100.
    FakeBatch lossless;
    auto smaller = ImageBatchQualityFitter::fitBatch(80, 4000, 3 * 20'001, false, threePaths, lossless.step(), {});
    ASSERT_TRUE(smaller);
    EXPECT_LT(smaller->first().width, 4000);
    for (const auto& call : lossless.calls)
        EXPECT_EQ(std::get<1>(call), 100);
}

TEST(ImageQualityFitterTest, ABatchPastItsMemoryGuardHalvesTheEdgeThenFails)
{
    // Every picture comes out at 100 MiB whatever it is asked: three never fit in 256 MiB.
    QList<qint64> edges;
    const QByteArray hundredMiB(100 * 1024 * 1024, Qt::Uninitialized); // shared by every result
    const ImageBatchRenderStep huge = [&](qsizetype index, qint64, qint64 edge) -> std::expected<ImageToolResult, ImageToolFailure> {
        if (index == 0)
            edges.append(edge);
        ImageToolResult result;
        result.data = hundredMiB;
        return result;
    };
    auto fitted = ImageBatchQualityFitter::fitBatch(80, 4000, 1'000'000, false, threePaths, huge, {});
    ASSERT_FALSE(fitted);
    EXPECT_EQ(fitted.error().message, QStringLiteral("The prepared image batch exceeds its memory limit. Reduce the "
                                                     "resolution or choose fewer images."));
    EXPECT_EQ(edges, (QList<qint64>{4000, 2000, 1000, 640}));
}

TEST(ImageQualityFitterTest, ABatchPictureThatChangedEndsTheFitNamingIt)
{
    FakeBatch batch;
    batch.changedIndex = 1;
    auto fitted = ImageBatchQualityFitter::fitBatch(80, 1600, 10'000'000, true, threePaths, batch.step(), {});
    ASSERT_FALSE(fitted);
    EXPECT_EQ(fitted.error().message, QStringLiteral("Trip/b.jpg: An input changed after it was selected. Choose the "
                                                     "images again and prepare a new preview."));

    // Cancellation passes through unchanged, before any rendering.
    FakeBatch cancelled;
    auto stopped = ImageBatchQualityFitter::fitBatch(80, 1600, 10, true, threePaths, cancelled.step(), {}, [] { return true; });
    ASSERT_FALSE(stopped);
    EXPECT_TRUE(stopped.error().isCancellation());
    EXPECT_TRUE(cancelled.calls.isEmpty());
}

} // namespace
} // namespace talvorn
