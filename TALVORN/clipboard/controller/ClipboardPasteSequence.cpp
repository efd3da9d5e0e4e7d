#include "TALVORN/clipboard/controller/ClipboardPasteSequence.h"

#include "TALVORN/clipboard/store/ClipboardText.h"
#include "platform/instances/RunningApplications.h"

#include <QPointer>

namespace talvorn {

ClipboardPasteSequence::ClipboardPasteSequence(platform::Pasteboard& board, std::chrono::milliseconds delay,
                                               QObject* parent)
    : QObject(parent)
    , m_board(board) {
    m_advance.setSingleShot(true);
    m_advance.setInterval(delay);
    connect(&m_advance, &QTimer::timeout, this, [this] {
        if (m_advanceGeneration == m_generation && isRunning())
            next();
    });
}

bool ClipboardPasteSequence::accepts(const QStringList& texts) {
    if (texts.size() < minimumTexts || texts.size() > maximumTexts)
        return false;
    return std::all_of(texts.begin(), texts.end(), [](const QString& text) {
        return !text.isEmpty() && ClipboardText::utf8Length(text) <= textByteLimit;
    });
}

QString ClipboardPasteSequence::preview(const QString& text) {
    static const QList<QChar> breaks{QChar(0x0A), QChar(0x0D), QChar(0x0B), QChar(0x0C),
                                     QChar(0x85), QChar(0x2028), QChar(0x2029)};
    QString first;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !breaks.contains(text[i]))
            continue;
        if (i > start) {
            first = text.mid(start, i - start);
            break;
        }
        start = i + 1;
    }
    if (first.isEmpty())
        first = text;
    if (first.size() > 60)
        return first.left(59) + QStringLiteral("…");
    return first;
}

bool ClipboardPasteSequence::isOwned() const {
    return m_ownedChange && *m_ownedChange == m_board.changeCount();
}

platform::Pasteboard::Item ClipboardPasteSequence::itemFor(const QString& text, bool withSource) const {
    platform::Pasteboard::Item item;
    const QByteArray utf8 = text.toUtf8();
    item.entries.append({QString::fromLatin1(platform::Pasteboard::plainTextType), utf8});
    item.entries.append({QStringLiteral("text/plain;charset=utf-8"), utf8});
    item.entries.append({transientType, QByteArray()});
    if (withSource)
        item.entries.append({sourceType, platform::talvornApplicationIdentifier().toUtf8()});
    return item;
}

std::expected<void, ClipboardError> ClipboardPasteSequence::offer() {
    const quint64 generation = ++m_generation;
    QPointer<ClipboardPasteSequence> self(this);
    const bool written = m_board.writeWatched(itemFor(m_texts[m_index], true),
                                              [self, generation](platform::Pasteboard::WatchEvent event) {
                                                  if (self)
                                                      self->handle(event, generation);
                                              });
    if (!written) {
        m_ownedChange.reset();
        return std::unexpected(ClipboardError::of(ClipboardError::Kind::copyFailed));
    }
    m_ownedChange = m_board.changeCount();
    setPosition(Position{m_index + 1, int(m_texts.size()), preview(m_texts[m_index])});
    return {};
}

std::expected<void, ClipboardError> ClipboardPasteSequence::start(const QStringList& texts) {
    if (!accepts(texts))
        return std::unexpected(ClipboardError::of(ClipboardError::Kind::textOnly));
    // An earlier run that is still shown would otherwise go on with the new list's texts.
    if (isRunning())
        finish(Outcome::replaced);
    m_advance.stop();
    m_texts = texts;
    m_index = 0;
    if (m_outcome) {
        m_outcome.reset();
        emit outcomeChanged();
    }
    return offer();
}

void ClipboardPasteSequence::moveTo(int index) {
    m_advance.stop();
    m_index = index;
    if (!offer())
        finish(Outcome::replaced);
}

void ClipboardPasteSequence::handle(platform::Pasteboard::WatchEvent event, quint64 generation) {
    if (!isRunning() || generation != m_generation)
        return;
    if (event == platform::Pasteboard::WatchEvent::released) {
        if (!isOwned())
            finish(Outcome::replaced);
        return;
    }
    // A further fetch during the wait restarts it: the move comes `delay` after the last fetch.
    m_advanceGeneration = generation;
    m_advance.start();
}

void ClipboardPasteSequence::next() {
    if (!isRunning())
        return;
    if (!isOwned())
        return finish(Outcome::replaced);
    if (m_index + 1 < m_texts.size())
        moveTo(m_index + 1);
    else
        finishLeavingText(Outcome::finished);
}

void ClipboardPasteSequence::previous() {
    if (!isRunning())
        return;
    if (!isOwned())
        return finish(Outcome::replaced);
    if (m_index > 0)
        moveTo(m_index - 1);
}

void ClipboardPasteSequence::stop() {
    if (!isRunning())
        return;
    if (isOwned())
        finishLeavingText(Outcome::stopped);
    else
        finish(Outcome::replaced);
}

void ClipboardPasteSequence::finishLeavingText(Outcome outcome) {
    ++m_generation;
    if (m_index >= 0 && m_index < m_texts.size())
        m_board.write(itemFor(m_texts[m_index], false));
    finish(outcome);
}

void ClipboardPasteSequence::finish(Outcome outcome) {
    m_advance.stop();
    ++m_generation;
    m_ownedChange.reset();
    m_texts.clear();
    m_index = 0;
    setPosition(std::nullopt);
    m_outcome = outcome;
    emit outcomeChanged();
}

void ClipboardPasteSequence::dismissOutcome() {
    if (!m_outcome)
        return;
    m_outcome.reset();
    emit outcomeChanged();
}

void ClipboardPasteSequence::setPosition(std::optional<Position> position) {
    if (m_position == position)
        return;
    m_position = std::move(position);
    emit positionChanged();
}

} // namespace talvorn
