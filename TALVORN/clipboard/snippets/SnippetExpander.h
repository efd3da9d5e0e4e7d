#pragma once

#include "TALVORN/clipboard/snippets/SnippetExpansionPreferences.h"
#include "TALVORN/clipboard/snippets/SnippetTypingBuffer.h"
#include "TALVORN/clipboard/snippets/TextSnippet.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QTimeZone>
#include <chrono>
#include <functional>
#include <memory>

namespace talvorn {

namespace platform {
class KeyListener;
class KeySender;
class Pasteboard;
} // namespace platform

class SnippetEventTap;
class TypedReplacement;

// Typing shortcuts: replaces an abbreviation typed in any application by its saved text. Owns the
// event tap, decides whether expansion may run (its status) and performs each replacement.
// Main thread only.
class SnippetExpander final : public QObject {
    Q_OBJECT

public:
    enum class Status {
        // Switched off in the settings, or the module off or its library unreadable.
        off,
        running,
        // Typed keys cannot be read in this session (no X11, no XInput 2, Wayland).
        needsInputMonitoring,
        // Keys cannot be sent to other applications in this session.
        needsAccessibility,
        noAbbreviations,
    };

    struct Dependencies {
        platform::KeyListener& listener;
        platform::KeySender& keys;
        platform::Pasteboard& pasteboard;
        // The moment and zone that date and time placeholders are filled from.
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        std::function<QTimeZone()> zone = [] { return QTimeZone::systemTimeZone(); };
    };

    // The longest the user's typing is held back while an expansion runs; keys typed meanwhile are
    // typed after the expansion, or at this limit when it takes longer.
    static constexpr std::chrono::milliseconds keyHoldLimit{1000};

    explicit SnippetExpander(Dependencies dependencies, QObject* parent = nullptr);
    ~SnippetExpander() override;

    Status status() const { return m_status; }
    // True from a replacement's start until the clipboard has been put back.
    bool isExpanding() const;
    TypedReplacement& replacement() const { return *m_replacement; }

    // The library's snippets in stored order, the settings, and whether expansion is allowed at all
    // (module on, library readable). Starts, retunes or stops listening; statusChanged when the
    // status changed.
    void update(const QList<TextSnippet>& snippets, const SnippetExpansionPreferences& preferences, bool active);
    // One replacement for a match typed in `window`, `presses` the user's key presses counted by its
    // last key; reached from the tap through the event loop. A match typed while another expands waits
    // for it, with the keys typed before it let through first.
    void expand(const SnippetTypingBuffer::Match& match, quint32 window, qint64 presses = 0);

signals:
    void statusChanged(talvorn::SnippetExpander::Status status);
    // A replacement ended (pasted, or given up when the focus moved or a modifier stayed held).
    void expansionFinished();

private:
    struct Waiting {
        SnippetTypingBuffer::Match match;
        quint32 window = 0;
        qint64 presses = 0;
    };
    // The expansion running ended: the next waiting one starts, after the held keys typed before it.
    void next();
    void run(const Waiting& waiting);
    void setStatus(Status status);

    Dependencies m_dependencies;
    Status m_status = Status::off;
    QHash<QString, QString> m_texts;
    std::unique_ptr<SnippetEventTap> m_tap;
    TypedReplacement* m_replacement;
    QList<Waiting> m_waiting;
    // The presses counted when the running expansion's keyboard hold began.
    qint64 m_heldFrom = 0;
};

} // namespace talvorn
