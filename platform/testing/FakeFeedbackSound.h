#pragma once

#include "platform/feedbacksound/FeedbackSound.h"

namespace talvorn::platform {

// The desktop's click setting as tests set it, and how many clicks were played.
class FakeFeedbackSound final : public FeedbackSound {
public:
    bool enabled() const override { return m_enabled; }
    void play() override { ++m_plays; }

    void setEnabled(bool enabled) { m_enabled = enabled; }
    int plays() const { return m_plays; }

private:
    bool m_enabled = false;
    int m_plays = 0;
};

} // namespace talvorn::platform
