/*
 * Lets a second tool listen through the shared dictation engine. start and cancel go straight to
 * the engine, and its running and final texts come back through the base class signals with their
 * session numbers unchanged.
 */
#include "TALVORN/capture/dictation/DictationSpeechListening.h"

#include "TALVORN/capture/dictation/DictationController.h"
#include "TALVORN/capture/dictation/DictationPreferences.h"
#include "TALVORN/capture/dictation/DictationSpeechEngine.h"
#include "platform/defaults/Defaults.h"

namespace talvorn {

DictationSpeechListening::DictationSpeechListening(std::shared_ptr<DictationSpeechEngine> engine,
                                                   platform::Defaults& defaults, QObject* parent)
    : SpeechListening(parent), m_engine(std::move(engine)), m_defaults(defaults) {
    // Signal to signal, so these fire for sessions that dictation itself started too; a listener
    // has to compare the session number with its own.
    connect(m_engine.get(), &DictationSpeechEngine::partialChanged, this, &SpeechListening::partialChanged);
    connect(m_engine.get(), &DictationSpeechEngine::finished, this, &SpeechListening::finished);
}

DictationSpeechListening::~DictationSpeechListening() = default;

// Gives none both when no settings are stored and when the stored bytes do not parse as
// preferences, so the caller needs a language of its own to fall back on.
std::optional<QString> DictationSpeechListening::dictationLanguage() const {
    if (const auto bytes = m_defaults.data(DictationController::settingsKey)) {
        if (auto preferences = DictationPreferences::fromJson(*bytes))
            return preferences->language;
    }
    return std::nullopt;
}

void DictationSpeechListening::start(quint64 session, const QString& locale,
                                     std::function<void(std::optional<QString> failure)> started, QStringList vocabulary) {
    m_engine->start(session, locale, nullptr, std::move(started), std::move(vocabulary));
}

void DictationSpeechListening::cancel(quint64 session) {
    m_engine->cancel(session);
}

} // namespace talvorn
