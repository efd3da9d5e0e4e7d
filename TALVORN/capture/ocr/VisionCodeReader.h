#pragma once

#include <QImage>
#include <QPolygon>
#include <QString>

#include <vector>

namespace talvorn {

// The codes (QR, EAN, Data Matrix and the like) of a picture whose text is read. ZXing lives in a
// module of its own (VisionCodeReaderZXing.cpp), opened the first time codes are read
// (platform/libraries/ProgramModule.h); this interface is all the program knows of it.
class VisionCodeReader {
public:
    struct Code {
        QString text;
        // ZXing's BarcodeFormat, as VisionJob::codeKind names it.
        int format = 0;
        // The code's four corners in the picture's pixels.
        QPolygon corners;
    };

    // Every valid code found in `grey` (Format_Grayscale8), tried harder and turned. Stateless: any
    // thread, several at a time.
    virtual std::vector<Code> read(const QImage& grey) const = 0;

protected:
    ~VisionCodeReader() = default;
};

inline constexpr char visionCodeModule[] = "talvorn_opt_zxing.so";
inline constexpr char visionCodeFactory[] = "talvorn_vision_code_reader";

} // namespace talvorn
