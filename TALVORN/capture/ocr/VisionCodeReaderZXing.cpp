// The module talvorn_opt_zxing: ZXing behind VisionCodeReader.
#include "TALVORN/capture/ocr/VisionCodeReader.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace talvorn {
namespace {

class VisionCodeReaderZXing final : public VisionCodeReader {
public:
    std::vector<Code> read(const QImage& grey) const override {
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::Any);
        hints.setTryHarder(true);
        hints.setTryRotate(true);
        // The view borrows the pixels of `grey` without copying, so it must not outlive the
        // picture. The row stride is passed because QImage pads each row to four bytes: a grey row
        // 101 pixels wide takes 104.
        const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                    static_cast<int>(grey.bytesPerLine()));
        std::vector<Code> codes;
        for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
            if (!result.isValid())
                continue;
            Code code{QString::fromStdString(result.text()), int(result.format()), {}};
            // The corners keep ZXing's order around the code, so a turned code gives a turned
            // polygon.
            for (int i = 0; i < 4; ++i)
                code.corners << QPoint(result.position()[i].x, result.position()[i].y);
            codes.push_back(std::move(code));
        }
        return codes;
    }
};

} // namespace
} // namespace talvorn

extern "C" __attribute__((visibility("default"))) talvorn::VisionCodeReader* talvorn_vision_code_reader() {
    // Built on the first call and owned by the module. The caller must not delete it, which the
    // interface's protected destructor also forbids.
    static talvorn::VisionCodeReaderZXing reader;
    return &reader;
}
