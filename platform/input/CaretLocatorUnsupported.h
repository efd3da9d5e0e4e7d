#pragma once

#include "platform/input/CaretLocator.h"

namespace talvorn::platform {

// Where no accessibility bus tells where the caret is: never a position, so panels open at the pointer.
class CaretLocatorUnsupported final : public CaretLocator {
public:
    std::optional<QRect> focusedCaretBounds() override { return std::nullopt; }
};

} // namespace talvorn::platform
