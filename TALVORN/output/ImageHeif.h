#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace talvorn::ImageHeif {

// What the container says of its primary picture, read without decoding pixels.
struct Facts {
    // As shown: after the container's own rotation and mirroring.
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    int pictures = 0;
    // A depth map or another auxiliary picture travels with it.
    bool hasAuxiliary = false;
};

enum class Codec { hevc, av1 };

// Whether an encoder for the codec is installed here; asked once per process.
bool canEncode(Codec codec);

std::optional<Facts> inspect(const QByteArray& bytes);

// The primary picture decoded whole, as 8-bit RGBA, with the container's rotation and mirroring applied
// by the decoder (only there: no other orientation is applied on top). None when it is damaged.
std::optional<QImage> decode(const QByteArray& bytes);

// The picture as HEIC (HEVC) or AVIF (AV1), `quality` 0 to 100, with its alpha when it has one, no
// metadata and no colour profile. `orientation` (1 to 8) is stored as the container's transform, for
// pictures made to be turned on display. AV1 runs at a speed the size fitter can afford.
std::optional<QByteArray> encode(const QImage& image, Codec codec, int quality, int orientation = 1);

} // namespace talvorn::ImageHeif
