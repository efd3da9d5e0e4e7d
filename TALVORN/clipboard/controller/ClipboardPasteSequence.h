#pragma once

#include "TALVORN/clipboard/store/ClipboardError.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <expected>
#include <optional>

namespace talvorn {

// Pastes chosen texts one after another into any application with its ordinary paste command: the
// first text is put on the clipboard, and each time the application in front has fetched it, the next
// text takes its place `delay` after the last fetch. Nothing is typed. Main thread only.
//
// The texts carry the transient marker, so clipboard history (ours and others') does not keep them.
// Fetches by clipboard managers and programs in the background do not move the sequence on: only the
// program that owns the active window counts (Pasteboard::writeWatched).
class ClipboardPasteSequence final : public QObject {
    Q_OBJECT

public:
    struct Position {
        int item = 0; // counted from 1
        int total = 0;
        QString preview;
        friend bool operator==(const Position&, const Position&) = default;
    };
    enum class Outcome {
        finished, // the last text was fetched, or the user moved past it; it stays
        stopped,  // stopped while the clipboard was still ours; the current text stays
        replaced, // something else took the clipboard, or the next text could not be written
    };

    static constexpr int minimumTexts = 2;
    static constexpr int maximumTexts = 50;
    static constexpr qint64 textByteLimit = 65'536;
    static inline const QString transientType = QStringLiteral("org.nspasteboard.TransientType");
    static inline const QString sourceType = QStringLiteral("org.nspasteboard.source");

    ClipboardPasteSequence(platform::Pasteboard& board, std::chrono::milliseconds delay, QObject* parent = nullptr);

    // 2 to 50 texts, each not empty and at most 65,536 UTF-8 bytes.
    static bool accepts(const QStringList& texts);
    // The first non-empty line, at most 60 characters (59 and "…" when longer).
    static QString preview(const QString& text);

    // `textOnly` when the texts are not accepted (nothing changes); `copyFailed` when the first text
    // cannot be written. A running sequence is ended as replaced before a new one offers its text.
    std::expected<void, ClipboardError> start(const QStringList& texts);
    void next();
    void previous();
    void stop();
    // Writes the current text directly (not watched), then ends with `outcome`.
    void finishLeavingText(Outcome outcome);
    void finish(Outcome outcome);
    // Forgets how the last run ended, once the user has read it.
    void dismissOutcome();

    bool isRunning() const { return m_position.has_value(); }
    // The clipboard still holds the text this sequence wrote last.
    bool isOwned() const;
    const std::optional<Position>& position() const { return m_position; }
    const std::optional<Outcome>& outcome() const { return m_outcome; }
    const std::optional<qint64>& ownedChange() const { return m_ownedChange; }

signals:
    void positionChanged();
    void outcomeChanged();

private:
    std::expected<void, ClipboardError> offer();
    void moveTo(int index);
    void handle(platform::Pasteboard::WatchEvent event, quint64 generation);
    platform::Pasteboard::Item itemFor(const QString& text, bool withSource) const;
    void setPosition(std::optional<Position> position);

    platform::Pasteboard& m_board;
    QStringList m_texts;
    int m_index = 0;
    quint64 m_generation = 0;
    std::optional<qint64> m_ownedChange;
    std::optional<Position> m_position;
    std::optional<Outcome> m_outcome;
    QTimer m_advance;
    quint64 m_advanceGeneration = 0;
};

} // namespace talvorn
