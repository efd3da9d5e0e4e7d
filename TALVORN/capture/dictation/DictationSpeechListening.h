#pragma once

#include "TALVORN/vocabulary/SpeechListening.h"

#include <memory>

namespace talvorn {

namespace platform {
class Defaults;
} // namespace platform

class DictationSpeechEngine;

// Dictation's engine lent to another tool: no recording, no muted output, the language read from
// dictation's stored settings at each call, so a change on the dictation page counts on the next start.
class DictationSpeechListening final : public SpeechListening {
    Q_OBJECT

public:
    DictationSpeechListening(std::shared_ptr<DictationSpeechEngine> engine, platform::Defaults& defaults,
                             QObject* parent = nullptr);
    ~DictationSpeechListening() override;

    std::optional<QString> dictationLanguage() const override;
    void start(quint64 session, const QString& locale, std::function<void(std::optional<QString> failure)> started,
               QStringList vocabulary) override;
    void cancel(quint64 session) override;

private:
    std::shared_ptr<DictationSpeechEngine> m_engine;
    platform::Defaults& m_defaults;
};

} // namespace talvorn
