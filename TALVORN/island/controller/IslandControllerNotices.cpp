// The one notice the island shows at a time: showing it for its lifetime, and taking it away.
#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/island/controller/IslandTaskHandle.h"

#include <algorithm>
#include <cmath>

namespace talvorn {

// Holds one notice together with its click action and its timer. showNotice turns away a newcomer
// that ranks below a ringing call or a text still being read; dismissNotice clears all three but
// leaves updatePhase to its caller.
void IslandController::showNotice(const IslandNotice& notice, std::function<void()> action) {
    if (!m_behavior.showsNotices || !m_geometry)
        return;
    if (m_notice && m_notice->incomingCall && !notice.incomingCall)
        return;
    if (m_notice && m_notice->readingText && m_textRecognitionBusy && !notice.readingText && !notice.incomingCall)
        return;
    m_notice = notice;
    m_noticeAction = std::move(action);
    // Level notices share one id, so an old timer's id test would pass for the newer notice too;
    // dropping that timer gives the new one its full lifetime.
    m_noticeTask.reset();
    if (!notice.readingText) {
        const auto lifetime = std::chrono::milliseconds(std::llround(std::max(0.0, notice.seconds) * 1000));
        m_noticeTask = after(lifetime, [this, id = notice.id] {
            retire(m_noticeTask);
            if (m_notice && m_notice->id == id) {
                m_notice.reset();
                m_noticeAction = nullptr;
                emit noticeChanged();
                updatePhase();
            }
        });
    }
    emit noticeChanged();
    updatePhase();
}

void IslandController::dismissNotice() {
    m_noticeTask.reset();
    m_noticeAction = nullptr;
    if (m_notice) {
        m_notice.reset();
        emit noticeChanged();
    }
}

} // namespace talvorn
