#pragma once

#include "TALVORN/capture/page/CapturePageV2.h"

namespace talvorn {

class OCRController;
namespace platform {
class Pasteboard;
} // namespace platform

// Hands the page text recognition: "Text found" reads the controller's text, progress, phase and
// message and asks it to clear, cancel and copy into `pasteboard`; the "Text from an Image" sheet is
// the recognition's own page; each time the page comes on screen the recognition checks screen access. The controller must outlive the page; `pasteboard` may be null (Copy
// then says it could not copy).
void handTextRecognition(CapturePageV2::Dependencies& dependencies, OCRController& ocr,
                         platform::Pasteboard* pasteboard);

// Keeps the page's "Text found" in step with every change the controller publishes.
void followTextRecognition(CapturePageV2& page, OCRController& ocr);

} // namespace talvorn
