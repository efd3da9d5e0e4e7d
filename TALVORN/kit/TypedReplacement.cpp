#include "TALVORN/kit/TypedReplacement.h"

#include "platform/input/KeySender.h"

#include <QTimer>

namespace talvorn {


TypedReplacement::TypedReplacement(platform::KeySender& keys, platform::Pasteboard& pasteboard, QObject* parent)
    : QObject(parent), m_keys(keys), m_pasteboard(pasteboard) {}

platform::Pasteboard::Item TypedReplacement::transientText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return platform::Pasteboard::markedTransient(platform::Pasteboard::Item{{
        {QStringLiteral("UTF8_STRING"), utf8},
        {QStringLiteral("text/plain;charset=utf-8"), utf8},
        {QStringLiteral("text/plain"), utf8},
    }});
}

void TypedReplacement::start(const Request& request, std::function<void(Outcome)> done) {
    Q_ASSERT(!m_busy);
    m_busy = true;
    m_request = request;
    m_done = std::move(done);
    if (m_keys.focusedWindow() != request.window)
        return finish(Outcome::focusChanged);
    // Held modifiers would turn BackSpace into a word or line deletion and the paste into another
    // shortcut; X11 cannot send a key without them, so wait until they are up.
    whenKeysReleased(m_timing.modifierPolls, [this](bool released) {
        if (!released)
            return finish(Outcome::modifiersHeld);
        if (m_keys.focusedWindow() != m_request.window)
            return finish(Outcome::focusChanged);
        m_snapshot = m_pasteboard.capture();
        // The text goes on the clipboard before anything is deleted, so a refused clipboard loses
        // nothing the user typed.
        if (!m_pasteboard.write(transientText(m_request.text)))
            return finish(Outcome::clipboardRefused);
        m_ownChange = m_pasteboard.changeCount();
        m_keys.postBackspaces(std::min(m_request.deleting, maximumDeletions), m_request.deletionMark);
        QTimer::singleShot(m_timing.pasteDelay, this, [this] { paste(); });
    });
}

bool TypedReplacement::keysHeld() const {
    return m_keys.heldModifiers() || (m_request.awaitsKeyRelease && m_keys.nonModifierKeyHeld());
}

void TypedReplacement::whenKeysReleased(int pollsLeft, std::function<void(bool)> next) {
    if (!keysHeld())
        return next(true);
    if (pollsLeft <= 0)
        return next(false);
    QTimer::singleShot(m_timing.modifierPoll, this,
                       [this, pollsLeft, next = std::move(next)]() mutable { whenKeysReleased(pollsLeft - 1, std::move(next)); });
}

void TypedReplacement::paste() {
    const auto restoreAndFinish = [this](Outcome outcome) {
        m_pasteboard.restore(m_snapshot, m_ownChange);
        finish(outcome);
    };
    whenKeysReleased(m_timing.modifierPolls, [this, restoreAndFinish](bool released) {
        if (!released)
            return restoreAndFinish(Outcome::modifiersHeld);
        if (m_keys.focusedWindow() != m_request.window)
            return restoreAndFinish(Outcome::focusChanged);
        const platform::KeySender::Chord chord = m_keys.pasteChord();
        // A terminal's paste key may read PRIMARY (xterm's Shift+Insert): the text is offered there too.
        if (chord.terminal)
            static_cast<void>(m_pasteboard.offerClipboardAsPrimary());
        m_keys.postKeyPress(chord.keyCode, chord.modifiers, platform::InjectionMark::typingShortcut);
        QPointer<TypedReplacement> self(this);
        m_pasteboard.whenFetched(m_ownChange, m_request.window, m_timing.fetchLimit, [self](bool) {
            if (!self)
                return;
            self->m_pasteboard.restore(self->m_snapshot, self->m_ownChange);
            self->finish(Outcome::pasted);
        });
    });
}

void TypedReplacement::finish(Outcome outcome) {
    m_busy = false;
    m_snapshot = {};
    auto done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(outcome);
}

} // namespace talvorn
