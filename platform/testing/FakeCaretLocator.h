#pragma once

#include "platform/input/CaretLocator.h"

namespace talvorn::platform {

// The caret where a test puts it; none by default (an application without accessible text).
class FakeCaretLocator final : public CaretLocator {
public:
    std::optional<QRect> focusedCaretBounds() override { return m_caret; }
    void setCaret(std::optional<QRect> caret) { m_caret = caret; }

private:
    std::optional<QRect> m_caret;
};

} // namespace talvorn::platform
