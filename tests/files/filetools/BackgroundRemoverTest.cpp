/*
 * Draws pictures whose right answer is known and measures how well the subject is found in them.
 * draw paints coloured ellipses into a picture and the same ellipses in white into a black truth
 * image, and intersectionOverUnion turns a mask and that truth into one score from 0 to 1. Further
 * tests cover pictures without a subject, the PNG of a cut-out, refused input, a cancel and a
 * runner that turns the work away. Random pixels come from fixed seeds, so each run sees the same
 * pictures.
 */
#include "TALVORN/files/filetools/BackgroundRemover.h"

#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The share of pixels on which the mask and the drawn truth agree, over those either calls subject.
double intersectionOverUnion(const QImage& mask, const QImage& truth)
{
    qint64 both = 0, either = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x) {
            // A grey of 128 or more counts as subject, which settles the soft edge of a mask as
            // either in or out.
            const bool a = qGray(mask.pixel(x, y)) >= 128;
            const bool b = qGray(truth.pixel(x, y)) >= 128;
            both += a && b;
            either += a || b;
        }
    // When neither image has a subject the score is 0, which avoids a division by zero and never
    // passes for a match. Otherwise 90 shared pixels out of 100 that either image marks give 0.9.
    return either == 0 ? 0 : double(both) / double(either);
}

struct Drawn {
    QImage picture;
    QImage truth;
};

// Subjects drawn on a background; the truth is white where a subject was drawn.
Drawn draw(QSize size, const QColor& background, const QList<QRect>& subjects, bool textured = false)
{
    Drawn drawn{QImage(size, QImage::Format_RGB32), QImage(size, QImage::Format_RGB32)};
    drawn.picture.fill(background);
    drawn.truth.fill(Qt::black);
    QPainter painter(&drawn.picture);
    if (textured) {
        // Covers the plain fill with blocks of 4 by 4 pixels, each lighter than the base colour by
        // 0 to 29, so the background argument has no effect on a textured picture.
        QRandomGenerator random(7);
        for (int y = 0; y < size.height(); y += 4)
            for (int x = 0; x < size.width(); x += 4) {
                const int shade = int(random.bounded(30));
                painter.fillRect(x, y, 4, 4, QColor(120 + shade, 150 + shade, 110 + shade));
            }
    }
    QPainter truth(&drawn.truth);
    for (int i = 0; i < subjects.size(); ++i) {
        painter.setPen(Qt::NoPen);
        // Neighbouring subjects alternate between red and blue, so two in one picture can't be
        // found by a single colour. Neither painter smooths edges, which keeps picture and truth
        // the same pixel for pixel.
        painter.setBrush(i % 2 == 0 ? QColor(200, 40, 40) : QColor(30, 40, 160));
        painter.drawEllipse(subjects[i]);
        truth.setPen(Qt::NoPen);
        truth.setBrush(Qt::white);
        truth.drawEllipse(subjects[i]);
    }
    return drawn;
}

TEST(BackgroundRemoverTest, ADrawnSubjectOnAPlainBackgroundMatchesItsMask)
{
    const Drawn drawn = draw({640, 480}, QColor(240, 240, 236), {QRect(200, 120, 240, 260)});
    const auto mask = BackgroundRemover::subjectMask(drawn.picture);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->size(), drawn.picture.size());
    EXPECT_GE(intersectionOverUnion(*mask, drawn.truth), 0.9);
}

TEST(BackgroundRemoverTest, TwoSubjectsAreBothKept)
{
    for (const bool textured : {false, true}) {
        const Drawn drawn = draw({800, 500}, QColor(245, 245, 245), {QRect(80, 120, 220, 240), QRect(480, 110, 230, 250)}, textured);
        const auto mask = BackgroundRemover::subjectMask(drawn.picture);
        ASSERT_TRUE(mask) << "textured " << textured;
        // The first two points are the centres of the ellipses: 80 + 220 / 2 = 190 and 120 + 240 /
        // 2 = 240, then 480 + 230 / 2 = 595 and 110 + 250 / 2 = 235. The third lies above the gap
        // between them.
        EXPECT_GT(qGray(mask->pixel(190, 240)), 128) << "textured " << textured;
        EXPECT_GT(qGray(mask->pixel(595, 235)), 128) << "textured " << textured;
        EXPECT_LT(qGray(mask->pixel(400, 20)), 128) << "textured " << textured;
        EXPECT_GE(intersectionOverUnion(*mask, drawn.truth), textured ? 0.7 : 0.9) << "textured " << textured;
    }
}

TEST(BackgroundRemoverTest, NoiseAndEmptyPicturesHaveNoSubject)
{
    QImage noise(400, 300, QImage::Format_RGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb(int(random.bounded(256)), int(random.bounded(256)), int(random.bounded(256))));
    // Noise varies everywhere and the plain picture nowhere, so in both no region stands out from
    // the rest. The answer has to be noSubject, not a mask that covers everything or nothing.
    EXPECT_EQ(BackgroundRemover::subjectMask(noise).error(), BackgroundRemovalError::noSubject);
    QImage plain(400, 300, QImage::Format_RGB32);
    plain.fill(QColor(90, 120, 200));
    EXPECT_EQ(BackgroundRemover::subjectMask(plain).error(), BackgroundRemovalError::noSubject);
}

TEST(BackgroundRemoverTest, TheCutOutIsAPngOfThePicturesSizeAndRefusesTooLargeOrUnreadable)
{
    const Drawn drawn = draw({320, 240}, QColor(250, 250, 250), {QRect(100, 60, 120, 120)});
    const auto png = BackgroundRemover::cutOutImage(drawn.picture);
    ASSERT_TRUE(png) << png.error().toStdString();
    EXPECT_TRUE(png->startsWith("\x89PNG"));
    const QImage cut = QImage::fromData(*png);
    EXPECT_EQ(cut.size(), QSize(320, 240));
    // A corner of the background must be fully clear and the centre of the disc, 100 + 120 / 2 and
    // 60 + 120 / 2, fully opaque.
    EXPECT_EQ(qAlpha(cut.pixel(5, 5)), 0);
    EXPECT_EQ(qAlpha(cut.pixel(160, 120)), 255);
    // tEXt is the PNG chunk that holds plain text such as a title or the name of a program.
    EXPECT_FALSE(png->contains("tEXt"));

    // 8001 by 6000 is 48006000 pixels. One byte a pixel keeps the picture itself at about 48 MB.
    EXPECT_EQ(BackgroundRemover::subjectMask(QImage(8001, 6000, QImage::Format_Grayscale8)).error(),
              BackgroundRemovalError::unreadable);
    EXPECT_EQ(BackgroundRemover::cutOutFile(QStringLiteral("/nonexistent/picture.png")).error(),
              QStringLiteral("This picture can't be read."));
}

TEST(BackgroundRemoverTest, ACancelAndTheBlockingRunnersAnswerReachTheCaller)
{
    const Drawn drawn = draw({320, 240}, QColor(250, 250, 250), {QRect(100, 60, 120, 120)});
    EXPECT_EQ(BackgroundRemover::subjectMask(drawn.picture, [] { return true; }).error(), BackgroundRemovalError::failed);
    bool stopped = false;
    // Plays a worker that has no room: it never runs the work it is given, calls stop and returns
    // its own message. Calling an empty std::function throws, so this also shows that a usable
    // stop is passed even when the caller gave no cancellation.
    const BackgroundRemover::BlockingRunner busy = [&stopped](auto, std::function<void()> stop)
        -> std::expected<QByteArray, QString> {
        stop();
        stopped = true;
        return std::unexpected(QStringLiteral("Earlier work is still finishing. Try again in a moment."));
    };
    EXPECT_EQ(BackgroundRemover::cutOutImage(drawn.picture, {}, busy).error(),
              QStringLiteral("Earlier work is still finishing. Try again in a moment."));
    EXPECT_TRUE(stopped);
}

} // namespace
} // namespace talvorn
