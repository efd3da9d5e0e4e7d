#pragma once

#include "TALVORN/output/ArchiveCancellation.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <expected>
#include <functional>

namespace talvorn {

enum class BackgroundRemovalError { unreadable, noSubject, failed };

// The sentence a user reads for a failure.
QString backgroundRemovalMessage(BackgroundRemovalError error);

// Cuts the subject out of a picture and answers the picture as PNG data, transparent wherever there is
// no subject. No learned model ships with the system, so the subject is found the classic way: a plain
// background is flooded from the border; otherwise a salient region seeds a graph cut on a copy of at
// most `workingEdge` pixels, every part above an area floor is kept, and the mask is refined against the
// full picture's edges. Nothing here touches the source file.
namespace BackgroundRemover {

inline constexpr qint64 pixelLimit = 48'000'000;
// The graph cut's copy: its cost grows with the pixels and past this edge buys no better mask.
inline constexpr int workingEdge = 512;
inline constexpr int timeLimitMilliseconds = 60'000;

// A subject covering less than this share of the picture, or more, is no subject.
inline constexpr double smallestSubject = 0.005;
inline constexpr double largestSubject = 0.98;

// Runs blocking work under a time limit and a gate shared with text recognition; answers the work's
// value, or the sentence of why it did not run or was stopped. `stop` is called when the caller is
// answered early. The program supplies one over its blocking-call facility; null runs the work here.
using BlockingRunner = std::function<std::expected<QByteArray, QString>(
    std::function<std::expected<QByteArray, QString>()> work, std::function<void()> stop)>;

// The alpha mask (255 subject, 0 background) of an 8-bit picture; blocking, asks `cancellation`
// between its rounds.
std::expected<QImage, BackgroundRemovalError> subjectMask(const QImage& picture,
                                                          const ArchiveCancellation& cancellation = {});

// The picture with its background made transparent, as PNG data of the picture's size.
std::expected<QByteArray, QString> cutOutImage(const QImage& picture, const ArchiveCancellation& cancellation = {},
                                               const BlockingRunner& runner = {});

// The file's first picture, turned upright, cut out. Blocking: call it off the main thread.
std::expected<QByteArray, QString> cutOutFile(const QString& path, const ArchiveCancellation& cancellation = {},
                                              const BlockingRunner& runner = {});

} // namespace BackgroundRemover

} // namespace talvorn
