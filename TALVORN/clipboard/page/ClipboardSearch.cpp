#include "TALVORN/clipboard/page/ClipboardSearch.h"

#include "TALVORN/clipboard/store/ClipboardText.h"

#include <QByteArrayView>
#include <QRegularExpression>
#include <QSet>

namespace talvorn {

ClipboardSearch::ClipboardSearch(QObject* parent)
    : QObject(parent) {
    setObjectName(QStringLiteral("clipboardSearch"));
}

ClipboardSearch& ClipboardSearch::of(QObject& owner) {
    if (auto* found = owner.findChild<ClipboardSearch*>(QStringLiteral("clipboardSearch"), Qt::FindDirectChildrenOnly))
        return *found;
    return *new ClipboardSearch(&owner);
}

QString ClipboardSearch::folded(const QString& text) {
    // Decomposition never reaches across an ASCII character (each is a starter that decomposes to
    // itself), and case folding and dropping marks go character by character, so ASCII runs fold by
    // lower-casing and only the runs between them take the full path.
    QString result;
    result.reserve(text.size());
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            result.append(QChar(c >= 'A' && c <= 'Z' ? c + 32 : c));
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < size && text[end].unicode() >= 0x80)
            ++end;
        result.append(ClipboardText::folded(text.sliced(i, end - i)));
        i = end;
    }
    return result;
}

QList<QByteArray> ClipboardSearch::words(const QString& query) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QList<QByteArray> pieces;
    for (const QString& piece : query.split(space, Qt::SkipEmptyParts)) {
        // A word that folds to nothing (a lone combining mark) is found everywhere.
        const QByteArray word = ClipboardText::folded(piece).toUtf8();
        if (!word.isEmpty())
            pieces.append(word);
    }
    return pieces;
}

const QByteArray& ClipboardSearch::foldedText(const ClipboardEntry& entry) {
    const QString content = entry.payload.searchText();
    auto it = m_folded.find(entry.id);
    // A record keeps its id when it becomes a favorite; its text does not change then, but a title
    // or content that did is folded again.
    if (it == m_folded.end() || it->title != entry.title || it->contentSize != content.size()) {
        Folded value{entry.title, content.size(),
                     folded(entry.title + QLatin1Char('\n') + content + QLatin1Char('\n')
                            + (entry.context ? entry.context->frontmostName : QString()) + QLatin1Char('\n')
                            + (entry.context ? entry.context->frontmostBundleID : QString()))
                         .toUtf8()};
        it = m_folded.insert(entry.id, std::move(value));
    }
    return it->text;
}

void ClipboardSearch::update(const QList<ClipboardEntry>& records) {
    QSet<QUuid> present;
    present.reserve(records.size());
    for (const ClipboardEntry& entry : records) {
        present.insert(entry.id);
        foldedText(entry);
    }
    for (auto it = m_folded.begin(); it != m_folded.end();) {
        if (present.contains(it.key()))
            ++it;
        else
            it = m_folded.erase(it);
    }
}

bool ClipboardSearch::matches(const ClipboardEntry& entry, const QList<QByteArray>& words) {
    if (words.isEmpty())
        return true;
    const QByteArrayView text(foldedText(entry));
    return std::all_of(words.begin(), words.end(), [text](const QByteArray& word) { return text.contains(word); });
}

ClipboardSearch::Result ClipboardSearch::filter(const QList<ClipboardEntry>& records, const QString& query,
                                                qsizetype limit) {
    const QList<QByteArray> pieces = words(query);
    Result result;
    for (const ClipboardEntry& entry : records) {
        if (!matches(entry, pieces))
            continue;
        if (result.shown.size() == limit) {
            // One more is all "Show More" needs to know.
            result.hasMore = true;
            break;
        }
        result.shown.append(entry);
    }
    return result;
}

} // namespace talvorn
