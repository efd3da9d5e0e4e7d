// The module talvorn_opt_opencv: background removal's subject mask on OpenCV, behind BackgroundMasker.
#include "TALVORN/files/filetools/BackgroundMasker.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/saliency.hpp>

#include <algorithm>
#include <cstring>

namespace talvorn {

namespace BackgroundRemover {

namespace {

// The mask is refined against the picture's own edges at up to this edge, then scaled to full size:
// the filter's working copies of a 48-megapixel picture would take gigabytes.
constexpr int refineEdge = 2048;
// Total passes, not extra ones: the first pass fits the colour models and the other three refine
// them, with a chance to cancel before each.
constexpr int graphCutRounds = 4;
// A border whose colours spread less than this (in Lab units) is a plain background.
constexpr double plainSpread = 7.0;

// Returns a matrix in RGB order, so callers convert to BGR or Lab themselves before using
// functions that expect those.
cv::Mat toMat(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    // The matrix only borrows the image's pixels here. The row stride must be passed because
    // QImage pads rows to four bytes: a row 5 pixels wide holds 15 bytes of colour but occupies
    // 16.
    cv::Mat wrapped(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()), size_t(rgb.bytesPerLine()));
    // The clone owns its pixels; without it the matrix would point into `rgb`, which is gone once
    // this returns.
    return wrapped.clone();
}

// Marks a frame `band` pixels wide with 255. The band must fit within both sides or the row and
// column ranges throw; subjectMask ensures that by refusing sides under 8 pixels.
cv::Mat borderMask(cv::Size size, int band)
{
    cv::Mat border(size, CV_8U, cv::Scalar(0));
    border.rowRange(0, band).setTo(255);
    border.rowRange(size.height - band, size.height).setTo(255);
    border.colRange(0, band).setTo(255);
    border.colRange(size.width - band, size.width).setTo(255);
    return border;
}

// Background: colours near the border's that are connected to the border.
cv::Mat floodedForeground(const cv::Mat& lab, const cv::Mat& border, const cv::Scalar& mean, double spread)
{
    cv::Mat difference;
    cv::absdiff(lab, mean, difference);
    std::vector<cv::Mat> channels;
    cv::split(difference, channels);
    // Distance is the largest difference in any one Lab channel, so a pixel counts as near only if
    // all three channels are close to the border's mean.
    cv::Mat distance;
    cv::max(channels[0], channels[1], distance);
    cv::max(distance, channels[2], distance);
    // Three deviations, but at least 10: a spread of 2 gives 10, a spread of 5 gives 15. The
    // caller comes here only below `plainSpread`, so the tolerance stays under 21.
    const double tolerance = std::max(10.0, 3.0 * spread);
    cv::Mat near = distance <= tolerance;
    cv::Mat labels;
    const int count = cv::connectedComponents(near, labels, 8, CV_32S);
    // One flag per connected patch of near colour. Label 0 is the pixels that are not near, which
    // is why both loops skip it.
    std::vector<uchar> touches(size_t(count), 0);
    for (int y = 0; y < labels.rows; ++y) {
        const int* row = labels.ptr<int>(y);
        const uchar* edge = border.ptr<uchar>(y);
        for (int x = 0; x < labels.cols; ++x)
            if (edge[x] && row[x] > 0)
                touches[size_t(row[x])] = 1;
    }
    // Everything starts as subject and only patches that touch the border are cleared. A patch of
    // background colour enclosed by the subject, such as a white shirt button on a white backdrop,
    // therefore stays.
    cv::Mat foreground(lab.size(), CV_8U, cv::Scalar(255));
    for (int y = 0; y < labels.rows; ++y) {
        const int* row = labels.ptr<int>(y);
        uchar* out = foreground.ptr<uchar>(y);
        for (int x = 0; x < labels.cols; ++x)
            if (row[x] > 0 && touches[size_t(row[x])])
                out[x] = 0;
    }
    return foreground;
}

// A salient region seeds a graph cut: the border is background, the salient part probably subject.
std::expected<cv::Mat, BackgroundRemovalError> graphCutForeground(const cv::Mat& bgr, const cv::Mat& border,
                                                                  const ArchiveCancellation& cancellation)
{
    cv::Ptr<cv::saliency::StaticSaliencyFineGrained> saliency = cv::saliency::StaticSaliencyFineGrained::create();
    cv::Mat map;
    if (!saliency->computeSaliency(bgr, map) || map.empty())
        return std::unexpected(BackgroundRemovalError::failed);
    cv::Mat map8;
    // The saliency map may come as bytes or as floating point from 0 to 1; both end up on the 0 to
    // 255 scale that the thresholds below assume.
    map.convertTo(map8, CV_8U, map.depth() == CV_8U ? 1.0 : 255.0);
    // The blur grows with the width: 1000 pixels gives a sigma of 5, and anything up to 400 gives
    // the minimum of 2.
    cv::GaussianBlur(map8, map8, cv::Size(0, 0), std::max(2.0, bgr.cols / 200.0));
    cv::Mat salient;
    const double otsu = cv::threshold(map8, salient, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    // A flat saliency map has nothing that stands out.
    double low = 0, high = 0;
    cv::minMaxLoc(map8, &low, &high);
    if (high - low < 24 || otsu < 8)
        return std::unexpected(BackgroundRemovalError::noSubject);
    cv::Mat core;
    // Only pixels well inside a salient region survive the erosion and become certain subject. A
    // region narrower than the 15-pixel kernel leaves no core and is merely probable.
    cv::erode(salient, core, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(15, 15)));

    // Each later call overwrites the earlier ones, so the order is a ranking. The border comes
    // last and stays certain background even where a salient region runs off the picture.
    cv::Mat mask(bgr.size(), CV_8U, cv::Scalar(cv::GC_PR_BGD));
    mask.setTo(cv::GC_PR_FGD, salient);
    mask.setTo(cv::GC_FGD, core);
    mask.setTo(cv::GC_BGD, border);
    // The cut needs subject samples to build its colour model, so a salient region lying wholly
    // within the border ends here.
    if (cv::countNonZero(salient & ~border) == 0)
        return std::unexpected(BackgroundRemovalError::noSubject);
    // Grain and sensor noise make the cut's flow search long without moving the edge; a light blur first.
    cv::Mat smooth;
    cv::GaussianBlur(bgr, smooth, cv::Size(5, 5), 0);
    cv::Mat background, foreground;
    try {
        // Fits both colour models from the seeded mask. The rectangle is ignored in this mode, and
        // the two model matrices must be handed unchanged to the later passes, which continue from
        // them.
        cv::grabCut(smooth, mask, cv::Rect(), background, foreground, 1, cv::GC_INIT_WITH_MASK);
        for (int round = 1; round < graphCutRounds; ++round) {
            if (isCancelled(cancellation))
                return std::unexpected(BackgroundRemovalError::failed);
            cv::grabCut(smooth, mask, cv::Rect(), background, foreground, 1, cv::GC_EVAL);
        }
    } catch (const cv::Exception&) {
        // A model that cannot be fitted (one colour only) leaves the saliency's own answer.
        mask.setTo(cv::GC_PR_BGD);
        mask.setTo(cv::GC_PR_FGD, salient);
    }
    return cv::Mat((mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD));
}

// Specks and holes smoothed away; every part above the area floor is kept, not only the largest.
cv::Mat keptParts(const cv::Mat& foreground)
{
    cv::Mat cleaned;
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5));
    // Opening goes first so that specks are gone before closing fills small holes; the other way
    // round, closing could join nearby specks into larger parts.
    cv::morphologyEx(foreground, cleaned, cv::MORPH_OPEN, kernel);
    cv::morphologyEx(cleaned, cleaned, cv::MORPH_CLOSE, kernel);
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(cleaned, labels, stats, centroids, 8, CV_32S);
    // The floor is half the smallest accepted subject share, and at least 16 pixels. Parts too
    // small to pass alone can still add up to an acceptable subject in the caller's check.
    const int floor = std::max(16, int(smallestSubject * foreground.total() / 2));
    cv::Mat kept(foreground.size(), CV_8U, cv::Scalar(0));
    for (int part = 1; part < count; ++part)
        if (stats.at<int>(part, cv::CC_STAT_AREA) >= floor)
            kept.setTo(255, labels == part);
    return kept;
}

// The guided filter (He, Sun and Tang) with the picture's brightness as the guide: the mask's edges move
// onto the picture's own. Built on box filters, so it needs nothing beyond the core image functions.
cv::Mat guidedFilter(const cv::Mat& guideRgb, const cv::Mat& mask, int radius, double eps)
{
    cv::Mat gray, guide;
    cv::cvtColor(guideRgb, gray, cv::COLOR_RGB2GRAY);
    gray.convertTo(guide, CV_32F, 1.0 / 255.0);
    // A radius of 8 gives a window of 17 by 17 pixels.
    const cv::Size window(2 * radius + 1, 2 * radius + 1);
    const auto box = [&window](const cv::Mat& in) {
        cv::Mat out;
        cv::boxFilter(in, out, CV_32F, window, cv::Point(-1, -1), true, cv::BORDER_REFLECT);
        return out;
    };
    const cv::Mat meanI = box(guide);
    const cv::Mat meanP = box(mask);
    // In each window the mask is modelled as a * guide + b. Across a sharp black and white edge
    // that the mask matches, variance and covariance are both 0.25, so a is about 0.996 and the
    // result follows the picture. In a flat window the covariance is near 0, so a is too, and b is
    // just the mask's local mean.
    const cv::Mat varI = box(guide.mul(guide)) - meanI.mul(meanI);
    const cv::Mat covIP = box(guide.mul(mask)) - meanI.mul(meanP);
    // `eps` keeps the division defined where the guide is flat, and sets how much contrast counts
    // as an edge on the guide's 0 to 1 scale.
    cv::Mat a = covIP / (varI + eps);
    cv::Mat b = meanP - a.mul(meanI);
    // Every pixel lies in many windows, so their coefficients are averaged before being applied to
    // the guide.
    cv::Mat q = box(a).mul(guide) + box(b);
    cv::Mat clipped;
    cv::min(cv::max(q, 0.0), 1.0, clipped);
    return clipped;
}

// Finds the subject on a small copy, where the search is affordable, then refines the edge on a
// larger one and returns an 8-bit mask of the picture's full size. It keeps no members; all
// working data is local to the call.
class BackgroundMaskerOpenCV final : public BackgroundMasker {
public:
    std::expected<QImage, BackgroundRemovalError> subjectMask(const QImage& picture,
                                                              const ArchiveCancellation& cancellation) const override
    {
        const qint64 width = picture.width(), height = picture.height();
        try {
            const double scale = std::min(1.0, double(workingEdge) / double(std::max(width, height)));
            // The floor of 1 keeps a very long, thin picture from being scaled to a side of zero.
            const QImage small = scale < 1.0 ? picture.scaled(std::max(1, int(width * scale)), std::max(1, int(height * scale)),
                                                              Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                             : picture;
            const cv::Mat rgb = toMat(small);
            if (rgb.cols < 8 || rgb.rows < 8)
                return std::unexpected(BackgroundRemovalError::noSubject);
            cv::Mat bgr, lab;
            cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
            cv::cvtColor(rgb, lab, cv::COLOR_RGB2Lab);
            // A fiftieth of the shorter side, at least 2 pixels: 600 gives 12, 100 gives 2.
            const int band = std::max(2, std::min(rgb.cols, rgb.rows) / 50);
            const cv::Mat border = borderMask(rgb.size(), band);
            cv::Scalar mean, deviation;
            cv::meanStdDev(lab, mean, deviation, border);
            const double spread = std::max({deviation[0], deviation[1], deviation[2]});
            if (isCancelled(cancellation))
                return std::unexpected(BackgroundRemovalError::failed);

            cv::Mat foreground;
            // An even border allows the cheap flood from the edge; a varied one has no single
            // background colour to compare with and needs the graph cut.
            if (spread < plainSpread) {
                foreground = floodedForeground(lab, border, mean, spread);
            } else {
                auto cut = graphCutForeground(bgr, border, cancellation);
                if (!cut)
                    return std::unexpected(cut.error());
                foreground = *cut;
            }
            foreground = keptParts(foreground);
            // A mask covering almost nothing or almost everything is reported as no subject rather
            // than returned.
            const double share = double(cv::countNonZero(foreground)) / double(foreground.total());
            if (share < smallestSubject || share > largestSubject)
                return std::unexpected(BackgroundRemovalError::noSubject);
            if (isCancelled(cancellation))
                return std::unexpected(BackgroundRemovalError::failed);

            // Soft edges that follow the picture's own, refined at up to `refineEdge` and scaled from there.
            const double refineScale = std::min(1.0, double(refineEdge) / double(std::max(width, height)));
            // A picture of 4096 by 3072 is refined at 2048 by 1536, with a filter radius of 8. One
            // already within the limit is used as it is, and the final scaling is then skipped.
            const QImage guideImage = refineScale < 1.0
                                          ? picture.scaled(std::max(1, int(width * refineScale)), std::max(1, int(height * refineScale)),
                                                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                          : picture;
            const cv::Mat guide = toMat(guideImage);
            cv::Mat coarse;
            cv::resize(foreground, coarse, guide.size(), 0, 0, cv::INTER_LINEAR);
            cv::Mat coarseFloat;
            coarse.convertTo(coarseFloat, CV_32F, 1.0 / 255.0);
            const cv::Mat refined = guidedFilter(guide, coarseFloat, std::max(2, guide.cols / 256), 1e-3);
            cv::Mat alpha8;
            refined.convertTo(alpha8, CV_8U, 255.0);
            cv::Mat full;
            if (guide.cols != int(width) || guide.rows != int(height))
                cv::resize(alpha8, full, cv::Size(int(width), int(height)), 0, 0, cv::INTER_LINEAR);
            else
                full = alpha8;
            QImage mask(int(width), int(height), QImage::Format_Grayscale8);
            if (mask.isNull())
                return std::unexpected(BackgroundRemovalError::failed);
            // Copied row by row because QImage may pad its scan lines, so the two buffers need not
            // share a stride.
            for (int y = 0; y < full.rows; ++y)
                std::memcpy(mask.scanLine(y), full.ptr<uchar>(y), size_t(full.cols));
            return mask;
        } catch (const cv::Exception&) {
            return std::unexpected(BackgroundRemovalError::failed);
        } catch (const std::bad_alloc&) {
            // Running out of memory becomes an ordinary failure, so the caller has only the
            // returned error to handle.
            return std::unexpected(BackgroundRemovalError::failed);
        }
    }
};

} // namespace

} // namespace BackgroundRemover

} // namespace talvorn

// C linkage keeps the symbol's name unmangled, and default visibility lets it be looked up in the
// module. The name must stay identical to `backgroundMaskerFactory`.
extern "C" __attribute__((visibility("default"))) talvorn::BackgroundMasker* talvorn_background_masker()
{
    // One instance, built on the first call and shared by all callers. The module keeps ownership;
    // callers must not delete it.
    static talvorn::BackgroundRemover::BackgroundMaskerOpenCV masker;
    return &masker;
}
