#pragma once

#include "platform/feedbacksound/FeedbackSound.h"
#include "platform/libraries/GSettingsBoolean.h"

#include <memory>

namespace talvorn::platform {

// The click from the freedesktop sound theme ("audio-volume-change") through libcanberra, which is
// opened on first play; the setting is GNOME's event sounds.
class FeedbackSoundCanberra final : public FeedbackSound {
public:
    FeedbackSoundCanberra();
    ~FeedbackSoundCanberra() override;

    bool enabled() const override;
    void play() override;

private:
    GSettingsBoolean m_setting;
    struct Context;
    std::unique_ptr<Context> m_context;
};

} // namespace talvorn::platform
