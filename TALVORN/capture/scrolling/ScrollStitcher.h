#pragma once

#include <QImage>
#include <QList>
#include <QVector>
#include <cstdint>
#include <optional>

namespace talvorn {

// The pure steps that turn the frames of a scrolling capture into one tall picture: a frame's small
// grey fingerprint, how far the content moved up between two frames, and the join. No state, no
// screen; any thread. Only content that moves up (the user scrolling down) is recognised.
class ScrollStitcher final {
public:
    static constexpr int signatureWidth = 96;
    static constexpr int maximumHeight = 30000;
    // The average grey difference per value a match may keep.
    static constexpr int tolerance = 6;
    // A band whose values spread over this many grey levels or fewer matches anywhere.
    static constexpr int flatSpread = 5;

    struct Signature {
        qint64 width = 0;
        qint64 height = 0;
        // width × height grey levels, top row first, leftmost column first.
        QVector<std::uint8_t> rows;
    };

    // Each row of `frame` squeezed to 96 grey values; rows stay one to one. None for an empty frame.
    static std::optional<Signature> signature(const QImage& frame);
    // The rows the content moved up from `previous` to `current`, matched on a band of `band` rows a
    // third of the way down; none when no reliable match exists.
    static std::optional<int> offset(const Signature& previous, const Signature& current, int band);

    // Joins frames in capture order: the first whole, then the bottom `shifts[k]` rows of frame k + 1,
    // at most 30,000 rows in all. None without a frame.
    static std::optional<QImage> stitch(const QList<QImage>& frames, const QList<int>& shifts);

    // The rows one later frame adds: its bottom `shift` rows (a deep copy, so the frame itself can go).
    // A null image for a shift of 0 or less.
    static QImage newStrip(const QImage& frame, int shift);
    // The first frame with the strips below it, cut at 30,000 rows.
    static std::optional<QImage> join(const QImage& first, const QList<QImage>& strips);
};

} // namespace talvorn
