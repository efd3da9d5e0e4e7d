#pragma once

#include <functional>

namespace talvorn {

class OCRImageReceiving;

// Text recognition as the clipboard's hand-off reaches it: what takes the image, how to switch the
// module on, and how to bring the main window to it once the image was loaded. Filled in by the shell,
// which hands in text recognition itself.
struct ClipboardOCRDestination {
    OCRImageReceiving* ocr = nullptr;
    std::function<void()> enable;
    std::function<void()> showOCR;
};

} // namespace talvorn
