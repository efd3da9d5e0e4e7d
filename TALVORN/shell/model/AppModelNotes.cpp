// The notes folder and the timer: one controller each for the process, made when something first asks
// (their pages, the dictation page, the launcher), so a session that never uses them reads nothing.
#include "TALVORN/launcher/notes/Notes.h"
#include "TALVORN/launcher/timer/Timer.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"
#include "platform/power/ContinuousClockLinux.h"
#include "platform/power/Power.h"

#include "TALVORN/vocabulary/UnsavedWork.h"

#include <QDir>
#include <QPointer>

namespace talvorn {

NotesController& AppModel::notes() {
    if (!m_notes) {
        m_notes = std::make_unique<NotesController>(
            m_platform.paths.applicationSupport.isEmpty()
                ? std::nullopt
                : std::optional<QString>(QDir(m_platform.paths.applicationSupport).filePath(QStringLiteral("Notes"))),
            NotesController::Dependencies{*m_settingsStore.defaults(), m_platform.pasteboard.get(),
                                                        m_platform.trash.get(), {}});
        reportNotesUnsaved();
    }
    return *m_notes;
}

void AppModel::reportNotesUnsaved() {
    UnsavedWork::Source source{QStringLiteral("notes"), QStringLiteral("note edits"), {}, {}};
    QPointer<NotesController> notes(m_notes.get());
    source.retry = [notes](std::function<void()> done) {
        if (notes)
            notes->flushSaves();
        done();
    };
    m_unsavedWork->add(std::move(source));
    const auto report = [this, notes] {
        if (notes)
            m_unsavedWork->report(QStringLiteral("notes"), notes->unsavedCause());
    };
    connect(m_notes.get(), &NotesController::unsavedChanged, m_unsavedWork.get(), report);
    report();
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
