// The teleprompter's place in the application model: one controller, made on first use, whose strip
// is a window above the others and whose voice listener runs on dictation's speech engine, handed in.
#include "TALVORN/capture/dictation/DictationLevel.h"
#include "TALVORN/capture/dictation/DictationSpeechEngine.h"
#include "TALVORN/capture/dictation/DictationSpeechListening.h"
#include "TALVORN/launcher/teleprompter/TeleprompterController.h"
#include "TALVORN/launcher/teleprompter/TeleprompterPanel.h"
#include "TALVORN/launcher/teleprompter/TeleprompterVoiceListener.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"
#include "platform/power/ContinuousClockLinux.h"
#include "platform/power/Power.h"
#include "platform/speech/SpeechRecognizer.h"

#include <QCoreApplication>
#include <QLocale>

namespace talvorn {

TeleprompterController& AppModel::teleprompter() {
    if (m_teleprompter)
        return *m_teleprompter;
    platform::Platform& p = m_platform;
    // A platform assembled without power facilities (tests of other tools) still has a clock.
    static platform::ContinuousClockLinux fallback;
    platform::ContinuousClock& clock = p.power && p.power->clock ? *p.power->clock : fallback;
    TeleprompterController::Dependencies deps{*m_settingsStore.defaults(), clock};
    if (p.audio && p.speech && p.speech->unsupportedReason().isEmpty()) {
        std::shared_ptr<SpeechListening> listening;
        platform::Defaults* defaults = m_settingsStore.defaults().get();
        const QStringList locales = p.speech->locales();
        const QString system = QLocale::system().language() == QLocale::C
                                   ? QStringLiteral("en-US")
                                   : QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-'));
        deps.makeListener = [audio = p.audio, speech = p.speech, listening, defaults, locales,
                             system]() mutable -> std::unique_ptr<TeleprompterListener> {
            // The engine loads its model once and is kept for later runs.
            if (!listening) {
                listening = std::make_shared<DictationSpeechListening>(
                    std::make_shared<DictationSpeechEngine>(audio, speech, std::make_shared<DictationLevel>()), *defaults);
            }
            return std::make_unique<TeleprompterVoiceListener>(listening, locales, system);
        };
    }
    platform::WindowSystem* windows = p.windowSystem.get();
    deps.makeStrip = [windows](TeleprompterController& controller) -> std::unique_ptr<TeleprompterStripHost> {
        return std::make_unique<TeleprompterPanel>(controller, windows);
    };
    m_teleprompter = std::make_unique<TeleprompterController>(std::move(deps));
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QObject::connect(application, &QCoreApplication::aboutToQuit, m_teleprompter.get(),
                         [controller = m_teleprompter.get()] { controller->flushSave(); });
    }
    return *m_teleprompter;
}

} // namespace talvorn
