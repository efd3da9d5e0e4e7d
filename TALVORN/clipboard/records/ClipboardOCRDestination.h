#pragma once

#include <functional>

namespace talvorn {

class OCRController;

// Text recognition as the clipboard's hand-off reaches it: its controller, how to switch the module
// on, and how to bring the main window to it once the image was loaded. Filled in by the application
// model.
struct ClipboardOCRDestination {
    OCRController* ocr = nullptr;
    std::function<void()> enable;
    std::function<void()> showOCR;
};

} // namespace talvorn
