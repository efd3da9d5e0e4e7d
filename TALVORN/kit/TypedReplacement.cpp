#include "TALVORN/kit/TypedReplacement.h"

#include "platform/input/KeySender.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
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
        // Deleting what was typed with no way to paste its replacement would only lose it.
        if (!m_keys.pasteChord().pastes)
            return finish(Outcome::noPasteKey);
        // The text goes on the clipboard before anything is deleted, so a refused clipboard loses
        // nothing the user typed. The clipboard's one lender keeps and gives back the user's copy.
        QPointer<TypedReplacement> self(this);
        m_pasteboard.lend(transientText(m_request.text), [self, board = &m_pasteboard](std::optional<qint64> change) {
            if (!self) {
                if (change)
                    board->endLoan();
                return;
            }
            if (!change)
                return self->finish(Outcome::clipboardRefused);
            self->m_ownChange = *change;
            self->m_lent = true;
            self->m_keys.postBackspaces(std::min(self->m_request.deleting, maximumDeletions), self->m_request.deletionMark);
            QTimer::singleShot(self->m_timing.pasteDelay, self, [self] { self->paste(); });
        });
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
    // Every end gives the loan back, which puts the user's copy back once no other loan is out.
    whenKeysReleased(m_timing.modifierPolls, [this](bool released) {
        if (!released)
            return finish(Outcome::modifiersHeld);
        if (m_keys.focusedWindow() != m_request.window)
            return finish(Outcome::focusChanged);
        QPointer<TypedReplacement> self(this);
        sendPaste(m_keys, m_pasteboard, {m_request.window, m_ownChange, platform::InjectionMark::typingShortcut, m_timing.fetchLimit},
                  [self](bool fetched) {
                      if (!self)
                          return;
                      self->finish(fetched ? Outcome::pasted : Outcome::notFetched);
                  });
    });
}

void TypedReplacement::whenInFront(const platform::KeySender& keys, quint32 window, QObject* owner,
                                   std::function<void(bool inFront)> done, std::chrono::milliseconds limit) {
    if (keys.focusedWindow() == window) {
        done(true);
        return;
    }
    // The timer belongs to the application, not to the owner, so that `done` runs even when the owner
    // goes first: a coroutine waiting on it is then resumed rather than left suspended.
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(std::chrono::milliseconds(20));
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, &keys, window, alive = QPointer<QObject>(owner), deadline = QDeadlineTimer(limit),
                      done = std::move(done)] {
                         const bool front = alive && keys.focusedWindow() == window;
                         if (!front && alive && !deadline.hasExpired())
                             return;
                         poll->stop();
                         poll->deleteLater();
                         done(front);
                     });
    poll->start();
}

void TypedReplacement::sendPaste(platform::KeySender& keys, platform::Pasteboard& pasteboard, const Paste& paste,
                                 std::function<void(bool fetched)> done) {
    const platform::KeySender::Chord chord = keys.pasteChord();
    auto send = [&keys, &pasteboard, paste, chord, done = std::move(done)](bool lent) mutable {
        // Shift+Insert reads PRIMARY alone: without the text there it would paste whatever the user
        // selected last.
        if (chord.terminal && !lent && chord.modifiers == platform::KeyModifiers(platform::KeyModifier::shift)) {
            if (done)
                done(false);
            return;
        }
        // Waited for before the key goes out: a quick application fetches the text before a wait asked
        // for after it would be in place, which then sees no fetch and waits out its limit.
        if (lent || done) {
            pasteboard.whenFetched(paste.changeCount, paste.window, paste.fetchLimit, [&pasteboard, lent, done = std::move(done)](bool fetched) {
                if (lent)
                    pasteboard.endPrimaryLoan();
                if (done)
                    done(fetched);
            });
        }
        keys.postKeyPress(chord.keyCode, chord.modifiers, paste.mark);
    };
    if (!chord.terminal)
        return send(false);
    // A terminal's paste key may read PRIMARY (xterm's Shift+Insert): the text is offered there too,
    // and the user's own selection goes back once the text was fetched, so a middle-click later
    // pastes what they selected and never the text that passed through. The key waits for the offer:
    // sent before it, it would paste whatever PRIMARY held.
    pasteboard.lendPrimary(std::move(send));
}

TypedReplacement::~TypedReplacement() {
    if (std::exchange(m_lent, false))
        m_pasteboard.endLoan();
}

void TypedReplacement::finish(Outcome outcome) {
    m_busy = false;
    if (std::exchange(m_lent, false))
        m_pasteboard.endLoan();
    auto done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(outcome);
}

} // namespace talvorn
