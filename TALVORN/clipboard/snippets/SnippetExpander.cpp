#include "TALVORN/clipboard/snippets/SnippetExpander.h"

#include "TALVORN/clipboard/snippets/SnippetEventTap.h"
#include "TALVORN/clipboard/snippets/SnippetTemplate.h"
#include "TALVORN/kit/TypedReplacement.h"
#include "platform/input/KeyListener.h"
#include "platform/input/KeySender.h"

#include <QMetaObject>
#include <QPointer>

namespace talvorn {

SnippetExpander::SnippetExpander(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies)),
      m_replacement(new TypedReplacement(m_dependencies.keys, m_dependencies.pasteboard, this)) {}

SnippetExpander::~SnippetExpander() {
    // Stop the listener's thread before the members its callback reaches go.
    m_tap.reset();
    m_dependencies.keys.releaseHeldKeys();
}

bool SnippetExpander::isExpanding() const {
    return m_replacement->isBusy();
}

void SnippetExpander::update(const QList<TextSnippet>& snippets, const SnippetExpansionPreferences& preferences, bool active) {
    m_texts.clear();
    QStringList abbreviations;
    for (const TextSnippet& snippet : snippets) {
        if (!snippet.abbreviation || m_texts.contains(*snippet.abbreviation))
            continue;
        m_texts.insert(*snippet.abbreviation, snippet.text);
        abbreviations.append(*snippet.abbreviation);
    }
    Status next = Status::running;
    if (!preferences.enabled || !active)
        next = Status::off;
    else if (m_texts.isEmpty())
        next = Status::noAbbreviations;
    else if (!m_dependencies.listener.unsupportedReason().isEmpty())
        next = Status::needsInputMonitoring;
    else if (!m_dependencies.keys.canPostKeys())
        next = Status::needsAccessibility;

    if (next == Status::running) {
        if (!m_tap) {
            QPointer<SnippetExpander> self(this);
            platform::KeySender* keys = &m_dependencies.keys;
            auto tap = std::make_unique<SnippetEventTap>(m_dependencies.listener,
                                                         [self, keys](const SnippetTypingBuffer::Match& match, quint32 window, qint64 presses) {
                // Keys typed from here on would reach the window before the expansion, which takes a
                // paste's round trip: they are held, at once on the listener's thread, and typed
                // after it.
                keys->holdTypedKeys(keyHoldLimit);
                // On the listener's thread: hand the match to the main thread.
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, match, window, presses] {
                        if (self)
                            self->expand(match, window, presses);
                    },
                    Qt::QueuedConnection);
            });
            if (!tap->start()) {
                setStatus(Status::needsInputMonitoring);
                return;
            }
            m_tap = std::move(tap);
        }
        m_tap->retune(abbreviations, preferences.trigger);
    } else {
        m_tap.reset();
    }
    setStatus(next);
}

void SnippetExpander::expand(const SnippetTypingBuffer::Match& match, quint32 window, qint64 presses) {
    if (m_replacement->isBusy() || !m_waiting.isEmpty()) {
        m_waiting.append({match, window, presses});
        return;
    }
    run({match, window, presses});
}

void SnippetExpander::run(const Waiting& waiting) {
    const SnippetTypingBuffer::Match& match = waiting.match;
    m_heldFrom = waiting.presses;
    const auto text = m_texts.constFind(match.abbreviation);
    const auto rendered = text == m_texts.constEnd()
                              ? std::nullopt
                              : std::optional(SnippetTemplate::render(*text, {}, m_dependencies.now(), m_dependencies.zone()));
    if (!rendered || !*rendered)
        return next();
    TypedReplacement::Request request;
    request.window = waiting.window;
    request.deleting = match.deleting;
    request.text = **rendered + match.trailing;
    request.deletionMark = platform::InjectionMark::typingShortcut;
    QPointer<SnippetExpander> self(this);
    m_replacement->start(request, [self](TypedReplacement::Outcome) {
        if (!self)
            return;
        self->next();
        if (self)
            emit self->expansionFinished();
    });
}

void SnippetExpander::next() {
    // The text is in place (or nothing was sent): what the user typed meanwhile follows it, up to the
    // next abbreviation, whose expansion then runs while the keys after it are still held.
    if (m_waiting.isEmpty()) {
        m_dependencies.keys.releaseHeldKeys();
        return;
    }
    const Waiting waiting = m_waiting.takeFirst();
    m_dependencies.keys.releaseHeldKeys(int(std::max<qint64>(0, waiting.presses - m_heldFrom)));
    run(waiting);
}

void SnippetExpander::setStatus(Status status) {
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged(status);
}

} // namespace talvorn
