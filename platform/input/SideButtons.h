#pragma once

#include "platform/PlatformError.h"

#include <expected>
#include <functional>
#include <memory>

namespace talvorn::platform {

// Holds a mouse's two thumb buttons (X buttons 8 and 9, back and forward) from every application, so
// that the caller decides what they do. Other buttons and the wheel are never touched.
class SideButtons {
public:
    enum class Button { back, forward };

    // An active hold; destroying it gives the buttons back to the applications.
    class Holding {
    public:
        virtual ~Holding() = default;
    };

    // Called on the main thread for each press of a held button (releases are not reported).
    using Handler = std::function<void(Button button)>;

    virtual ~SideButtons() = default;

    // Returns once both buttons are held, or a sentence saying why they can't be (and then nothing
    // is held and nothing is kept).
    virtual std::expected<std::unique_ptr<Holding>, PlatformError> hold(Handler handler) = 0;
};

// Where no X server answers.
class SideButtonsUnsupported final : public SideButtons {
public:
    std::expected<std::unique_ptr<Holding>, PlatformError> hold(Handler) override {
        return std::unexpected(PlatformError{
            QStringLiteral("This desktop session does not let TALVORN take the mouse's side buttons.")});
    }
};

} // namespace talvorn::platform
