// The notes folder and the timer: one controller each for the process, made when something first asks
// (their pages, the dictation page, the launcher), so a session that never uses them reads nothing.
#include "TALVORN/launcher/notes/Notes.h"
#include "TALVORN/launcher/timer/Timer.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"
#include "platform/power/ContinuousClockLinux.h"
#include "platform/power/Power.h"

#include <QDir>

namespace talvorn {

NotesController& AppModel::notes() {
    if (!m_notes)
        m_notes = std::make_unique<NotesController>(
            m_platform.paths.applicationSupport.isEmpty()
                ? std::nullopt
                : std::optional<QString>(QDir(m_platform.paths.applicationSupport).filePath(QStringLiteral("Notes"))),
            NotesController::Dependencies{*m_settingsStore.defaults(), m_platform.pasteboard.get(),
                                                        m_platform.trash.get(), {}});
    return *m_notes;
}

TimerController& AppModel::timer() {
    if (!m_timer) {
        // A platform assembled without power facilities (tests of other tools) still has a clock.
        static platform::ContinuousClockLinux fallback;
        platform::ContinuousClock& clock =
            m_platform.power && m_platform.power->clock ? *m_platform.power->clock : fallback;
        m_timer = std::make_unique<TimerController>(
            TimerController::Dependencies{*m_settingsStore.defaults(), clock, m_platform.notifications.get()});
    }
    return *m_timer;
}

} // namespace talvorn
