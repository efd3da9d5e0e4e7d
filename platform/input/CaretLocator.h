#pragma once

#include <QRect>
#include <optional>

namespace talvorn::platform {

// Where the text caret of the focused application is, in root-window pixels. Main thread.
class CaretLocator {
public:
    virtual ~CaretLocator() = default;

    // The caret's rectangle (its width may be 0, its height is above 0); nothing when the focused
    // application does not tell, or does not answer within a tenth of a second.
    virtual std::optional<QRect> focusedCaretBounds() = 0;
};

} // namespace talvorn::platform
