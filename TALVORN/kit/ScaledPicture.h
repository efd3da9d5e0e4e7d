#pragma once

#include <QImage>
#include <QSize>

class QImageReader;

namespace talvorn {

// Pictures as users' files hold them (a palette, 1 bit a pixel, grey, grey with alpha, 16 bits a
// channel) made small for thumbnails and previews. Qt 6.4's smooth scaler turns a 1-bit picture black
// and mixes up the channels of a 16-bit one with alpha, and a decoder asked for a scaled size (the PNG
// one) scales through that same scaler; so such pictures are brought to 8-bit RGB32 or
// ARGB32_Premultiplied before any scaling. Any thread.
class ScaledPicture final {
public:
    // `image` as RGB32 (opaque) or ARGB32_Premultiplied; unchanged when it already is one of those.
    static QImage normalized(const QImage& image);
    // `image` normalised, then scaled smoothly to `size` under `mode`; a null image for an empty size.
    static QImage scaled(const QImage& image, QSize size, Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio);
    // The reader's picture at `size` (its stored size scaled, before any orientation is applied),
    // normalised; decoded straight at that size only where the decoder's own scaling is sound, else
    // decoded whole and then scaled. A null image when it cannot be read; the reader's allocation limit
    // holds either way. An invalid `size` reads the picture at its stored size.
    static QImage read(QImageReader& reader, QSize size);
};

} // namespace talvorn
