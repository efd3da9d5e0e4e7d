// Dictation's place in the application model: one controller over the session's sound server,
// recogniser, key watch, synthetic keys and clipboard, made on its first read.
#include "TALVORN/capture/dictation/DictationController.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"
#include "platform/apps/ApplicationIdentity.h"
#include "platform/input/GlobalInput.h"
#include "platform/input/KeySender.h"
#include "platform/instances/WindowActivation.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/power/ContinuousClockLinux.h"
#include "platform/power/Power.h"

#include <QDir>
#include <QLocale>

namespace talvorn {

namespace {

// A platform assembled without power facilities (tests of other tools) still has a clock to wait on.
platform::ContinuousClock& clockOf(platform::Platform& p) {
    static platform::ContinuousClockLinux fallback;
    return p.power && p.power->clock ? *p.power->clock : fallback;
}

} // namespace

DictationController& AppModel::dictation() {
    if (m_dictation)
        return *m_dictation;
    platform::Platform& p = m_platform;
    platform::KeySender* keys = p.keySender.get();
    platform::ApplicationIdentity* identity = p.applicationIdentity.get();
    platform::WindowActivation* activation = p.windowActivation.get();
    DictationController::Dependencies deps{
        .defaults = *p.defaults,
        .clock = clockOf(p),
        .input = p.globalInput.get(),
        .keys = keys,
        .pasteboard = p.pasteboard.get(),
        .audio = p.audio,
        .speech = p.speech,
        .frontmost = [keys, identity]() -> std::optional<DictationController::Target> {
            if (!keys)
                return std::nullopt;
            DictationController::Target target;
            target.window = keys->focusedWindow();
            if (identity && target.window) {
                target.bundleID = identity->identifyWindow(target.window);
                if (target.bundleID)
                    target.name = identity->applicationName(*target.bundleID).value_or(*target.bundleID);
            }
            return target;
        },
        .activate = [activation](quint32 window) {
            if (activation)
                static_cast<void>(activation->bringForward(window, QString()));
        },
        .recordingsFolder = QDir(p.paths.applicationSupport).filePath(QStringLiteral("Dictation Recordings")),
        // A session without a language of its own (the C locale) speaks US English, as its messages do.
        .systemLocale = QLocale::system().language() == QLocale::C
                            ? QStringLiteral("en-US")
                            : QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-')),
    };
    m_dictation = std::make_unique<DictationController>(std::move(deps));
    return *m_dictation;
}

} // namespace talvorn
