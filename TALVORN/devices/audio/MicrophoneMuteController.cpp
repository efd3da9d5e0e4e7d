#include "TALVORN/devices/audio/MicrophoneMuteController.h"

#include <QCoreApplication>
#include <QPointer>

namespace talvorn {

MicrophoneMuteController::MicrophoneMuteController(std::shared_ptr<MicrophoneMuteOperating> engine, QObject* parent)
    : QObject(parent)
    , m_engine(std::move(engine)) {}

MicrophoneMuteController::~MicrophoneMuteController() = default;

void MicrophoneMuteController::setEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (!enabled) {
        m_state.reset();
        m_input.reset();
        m_issue.reset();
    }
    emit changed();
}

void MicrophoneMuteController::observeInput(const std::optional<AudioRouteIdentity>& input) {
    if (!m_enabled)
        return;
    if (input != m_input) {
        m_state.reset();
        m_input = input;
        emit changed();
    }
    refresh();
}

void MicrophoneMuteController::refresh() {
    if (!m_enabled)
        return;
    if (m_busy) {
        m_pendingRefresh = true;
        return;
    }
    if (!m_input || m_input->objectID == 0) {
        m_state.reset();
        emit changed();
        return;
    }
    m_busy = true;
    m_pendingRefresh = false;
    emit changed();
    QPointer<MicrophoneMuteController> self(this);
    const AudioRouteIdentity asked = *m_input;
    m_engine->currentState().then(qApp, [self, asked](std::expected<MicrophoneMuteState, MicrophoneMuteError> read) {
        if (!self)
            return;
        // A read for an input that is no longer the one followed is dropped; the next one comes.
        if (self->m_enabled && self->m_input == asked) {
            if (read && read->identity == asked) {
                self->m_state = *read;
                self->m_issue.reset();
            } else {
                self->m_state.reset();
                self->m_issue = read ? MicrophoneMuteError::of(MicrophoneMuteError::Kind::changed).errorDescription()
                                     : read.error().errorDescription();
            }
        }
        self->finishOperation();
    });
}

bool MicrophoneMuteController::canToggleMute() const {
    return m_enabled && !m_busy && m_state && m_state->muted.has_value() && m_state->writable;
}

void MicrophoneMuteController::toggleMute() {
    if (!canToggleMute())
        return;
    m_busy = true;
    m_issue.reset();
    emit changed();
    QPointer<MicrophoneMuteController> self(this);
    m_engine->toggle(*m_state).then(qApp, [self](std::expected<MicrophoneMuteState, MicrophoneMuteError> result) {
        if (!self)
            return;
        if (result) {
            if (self->m_enabled && self->m_input == result->identity)
                self->m_state = *result;
        } else {
            self->m_state.reset();
            self->m_issue = result.error().errorDescription();
            self->m_pendingRefresh = true;
        }
        self->finishOperation();
    });
}

void MicrophoneMuteController::finishOperation() {
    m_busy = false;
    emit changed();
    if (m_pendingRefresh)
        refresh();
}

} // namespace talvorn
