// The island's side of incoming calls: the ringing call's notice, its gate, and its answer and
// decline buttons.
#include "TALVORN/island/controller/IslandController.h"

#include <QPointer>

namespace talvorn {

bool IslandController::canShowBannerNotice() const {
    return m_behavior.showsNotices && m_geometry && m_surface && m_surface->isVisible() && !m_fullScreenHidden &&
           !m_isOpen && !m_isDropping && !m_pointerInMenuBar;
}

void IslandController::showIncomingCall(const std::optional<IncomingCall>& call) {
    if (!call) {
        if (m_notice && m_notice->incomingCall) {
            dismissNotice();
            updatePhase();
        }
        return;
    }
    // Not shown now, the full-screen check shows it once the island is back.
    if (!canShowBannerNotice())
        return;
    IslandNotice notice;
    notice.kind = IslandNoticeKind::message;
    notice.symbol = QStringLiteral("phone.fill");
    notice.title = call->name;
    notice.detail = QStringLiteral("Incoming call · ") + call->app;
    notice.seconds = 60;
    notice.appBundleID = call->bundleID;
    notice.incomingCall = *call;
    showNotice(notice);
}

void IslandController::respondToIncomingCall(IncomingCallAction action) {
    if (m_noticeActionBusy || !m_notice || !m_notice->incomingCall)
        return;
    const IncomingCall call = *m_notice->incomingCall;
    m_noticeActionBusy = true;
    emit noticeActionBusyChanged();
    const quint64 serial = ++m_callActionSerial;
    m_incomingCalls->perform(action, call.id, [self = QPointer(this), serial, action, call](bool pressed) {
        // Cancelled meanwhile: whoever cancelled it reset the busy flag.
        if (!self || serial != self->m_callActionSerial)
            return;
        self->m_noticeActionBusy = false;
        emit self->noticeActionBusyChanged();
        // The notice changed meanwhile: it is left alone.
        if (!self->m_notice || !self->m_notice->incomingCall || self->m_notice->incomingCall->id != call.id)
            return;
        self->dismissNotice();
        self->updatePhase();
        if (pressed)
            return;
        IslandNotice notice;
        notice.kind = IslandNoticeKind::problem;
        notice.symbol = QStringLiteral("phone.fill");
        notice.title = QStringLiteral("Open %1 to %2").arg(call.app, incomingCallActionName(action));
        notice.detail = QStringLiteral("The call changed or its button is unavailable.");
        notice.seconds = 5;
        std::function<void()> open;
        if (self->m_deps.openApplication)
            open = [openApplication = self->m_deps.openApplication, id = call.bundleID] { openApplication(id); };
        self->showNotice(notice, std::move(open));
    });
}

} // namespace talvorn
