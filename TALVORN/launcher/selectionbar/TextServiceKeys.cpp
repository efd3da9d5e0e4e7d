#include "TALVORN/launcher/selectionbar/TextServiceKeys.h"

#include "TALVORN/kit/BlockingCall.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/kit/TypedReplacement.h"
#include "TALVORN/launcher/textactions/TextActionError.h"
#include "TALVORN/launcher/textactions/TextActionServices.h"
#include "platform/defaults/Defaults.h"
#include "platform/input/KeySender.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/selection/SelectionReader.h"
#include "platform/windows/WindowSystem.h"

#include <QCoreApplication>
#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

namespace {

// One read or write-back at a time may be stuck in an application that does not answer.
BlockingCall::Gate& serviceGate() {
    static BlockingCall::Gate gate(1);
    return gate;
}

QMap<QString, KeyboardShortcut> decodeAssignments(const std::optional<QByteArray>& stored) {
    QMap<QString, KeyboardShortcut> assignments;
    if (!stored)
        return assignments;
    const QJsonDocument document = QJsonDocument::fromJson(*stored);
    if (!document.isObject())
        return assignments;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (textServiceEntry(it.key()))
            if (auto shortcut = KeyboardShortcut::fromJson(it.value()))
                assignments.insert(it.key(), *shortcut);
    return assignments;
}

} // namespace

TextServiceKeys::TextServiceKeys(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies)) {
    m_assignments = decodeAssignments(m_deps.defaults.data(QString::fromLatin1(key)));
    if (m_deps.keys && m_deps.pasteboard) {
        m_paste = std::make_unique<TypedReplacement>(*m_deps.keys, *m_deps.pasteboard);
        // A window that never asks for the result is told about soon, not after the usual five seconds.
        TypedReplacement::Timing timing;
        timing.fetchLimit = std::chrono::milliseconds(fetchLimitMilliseconds);
        m_paste->setTiming(timing);
    }
    if (m_deps.registry) {
        QPointer<TextServiceKeys> self(this);
        m_deps.registry->setOnShortcut([self](const QString& word) {
            if (self)
                self->run(word);
        });
    }
}

TextServiceKeys::~TextServiceKeys() {
    if (m_deps.registry)
        m_deps.registry->unregisterAll();
}

void TextServiceKeys::setShortcut(const QString& word, const std::optional<KeyboardShortcut>& shortcut) {
    if (!textServiceEntry(word))
        return;
    QMap<QString, KeyboardShortcut> next = m_assignments;
    if (shortcut)
        next.insert(word, *shortcut);
    else
        next.remove(word);
    if (next == m_assignments)
        return;
    m_assignments = next;
    QJsonObject object;
    for (auto it = m_assignments.cbegin(); it != m_assignments.cend(); ++it)
        object.insert(it.key(), it.value().toJson());
    (void)m_deps.defaults.setValue(QString::fromLatin1(key), QJsonDocument(object).toJson(QJsonDocument::Compact));
    emit changed();
    if (onAssignmentsChanged)
        onAssignmentsChanged();
}

GlobalHotKeyRegistrationState TextServiceKeys::state(const QString& word) const {
    return m_states.value(word, GlobalHotKeyRegistrationState::inactive);
}

void TextServiceKeys::applyShortcuts(bool recording, const QSet<QString>& conflicts, bool included) {
    QMap<QString, GlobalHotKeyRegistrationState> states;
    if (!m_deps.registry || recording || !included) {
        if (m_deps.registry)
            m_deps.registry->unregisterAll();
    } else {
        QMap<QString, KeyboardShortcut> live = m_assignments;
        for (const QString& word : conflicts)
            live.remove(word);
        states = m_deps.registry->applyAssignments(live);
        for (const QString& word : conflicts)
            if (m_assignments.contains(word))
                states.insert(word, GlobalHotKeyRegistrationState::conflict);
    }
    if (states == m_states)
        return;
    m_states = states;
    emit changed();
}

void TextServiceKeys::run(const QString& word) {
    if (m_busy || !textServiceEntry(word) || !m_deps.reader)
        return;
    m_busy = true;
    const quint64 id = ++m_request;
    QTimer::singleShot(m_deps.requestLimit, this, [this, id, word] {
        if (!current(id))
            return;
        m_deps.services.reportFailure(TextActionError::timedOut);
        finish(word, false);
    });
    const std::optional<quint32> window = m_deps.windows ? m_deps.windows->activeWindow() : std::nullopt;
    platform::SelectionReader::Request request;
    // A key, not a gesture: a selection of any age in the window in front is the one meant.
    request.pressedAt = 0;
    request.ownProcess = QCoreApplication::applicationPid();
    request.longest = int(TextActionLimits::input);
    request.primaryFallback = true;
    std::shared_ptr<platform::SelectionReader> reader = m_deps.reader;
    using Answer = std::expected<std::optional<platform::SelectedText>, BlockingCall::Failure>;
    QFuture<Answer> reading = QtConcurrent::run([reader, request] {
        return BlockingCall::run<std::optional<platform::SelectedText>>(
            std::chrono::milliseconds(readLimitMilliseconds), serviceGate(), {}, [reader, request] {
                return reader->isSessionLocked() ? std::nullopt : reader->read(request);
            });
    });
    QPointer<TextServiceKeys> self(this);
    thenQueued(reading, qApp, [self, id, word, window, reader](Answer answer) {
        if (!self || !self->current(id))
            return;
        // The window in front kept its selection past the limit (a program stopped or busy): that is no
        // missing selection, and the user is told to try again rather than to select something.
        if (!answer) {
            self->m_deps.services.reportFailure(TextActionError::timedOut);
            self->finish(word, false);
            return;
        }
        const std::optional<platform::SelectedText> read = std::move(*answer);
        const auto outcome =
            self->m_deps.services.processText(word, read ? std::optional(read->text) : std::nullopt);
        if (!outcome || !outcome->has_value()) {
            self->finish(word, outcome.has_value());
            return;
        }
        const QString changed = **outcome;
        const platform::SelectedText source = *read;
        const auto paste = [self, id, word, window, changed] {
            if (!self || !self->current(id))
                return;
            if (!self->m_paste || !window || self->m_paste->isBusy())
                return self->fail(word, TextActionError::notReplaced, changed);
            // Nothing is typed where a paste would not take the selection's place: into a terminal it
            // would reach the shell (a line break runs it), into Tk it would stand beside the selection,
            // and where Control+V is no paste (xedit's next page) it would do something else.
            const platform::KeySender::Chord chord = self->m_deps.keys->pasteChord();
            if (chord.terminal)
                return self->fail(word, TextActionError::terminalSelection, changed);
            if (!chord.pastes)
                return self->fail(word, TextActionError::noPasteKey, changed);
            if (!chord.replacesSelection)
                return self->fail(word, TextActionError::pasteKeepsSelection, changed);
            TypedReplacement::Request request;
            request.window = *window;
            request.text = changed;
            // The service's own keys are still down when it runs.
            request.awaitsKeyRelease = true;
            // Done only once the window asked for the result after the paste key: that is the window
            // pasting it. A key it takes for something else (or for nothing) fetches nothing.
            self->m_paste->start(request, [self, id, word, changed](TypedReplacement::Outcome outcome) {
                if (!self || !self->current(id))
                    return;
                switch (outcome) {
                case TypedReplacement::Outcome::pasted:
                    return self->finish(word, true);
                case TypedReplacement::Outcome::notFetched:
                    return self->fail(word, TextActionError::notConfirmed, changed);
                case TypedReplacement::Outcome::noPasteKey:
                    return self->fail(word, TextActionError::noPasteKey, changed);
                case TypedReplacement::Outcome::focusChanged:
                case TypedReplacement::Outcome::modifiersHeld:
                case TypedReplacement::Outcome::clipboardRefused:
                    return self->fail(word, TextActionError::notReplaced, changed);
                }
            });
        };
        if (!read->place) {
            paste();
            return;
        }
        QFuture<bool> writing = QtConcurrent::run([reader, source, changed] {
            const auto written = BlockingCall::run<bool>(std::chrono::milliseconds(readLimitMilliseconds), serviceGate(),
                                                         {}, [reader, source, changed] { return reader->replace(source, changed); });
            return written && *written;
        });
        thenQueued(writing, qApp, [self, id, word, paste](bool written) {
            if (!self || !self->current(id))
                return;
            if (written)
                self->finish(word, true);
            else
                paste();
        });
    });
}

void TextServiceKeys::fail(const QString& word, TextActionError error, const std::optional<QString>& result) {
    // The result is not lost: it waits on the clipboard for the user's own paste, as the sentence says.
    if (result && !(m_deps.pasteboard && m_deps.pasteboard->write(platform::Pasteboard::plainTextItem(*result))))
        error = TextActionError::copyFailed;
    m_deps.services.reportFailure(error);
    finish(word, false);
}

void TextServiceKeys::finish(const QString& word, bool done) {
    m_busy = false;
    emit finished(word, done);
}

} // namespace talvorn
