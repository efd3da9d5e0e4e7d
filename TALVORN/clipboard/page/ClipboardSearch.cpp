#include "TALVORN/clipboard/page/ClipboardSearch.h"

#include "TALVORN/clipboard/store/ClipboardText.h"

#include <QRegularExpression>
#include <QSet>

namespace talvorn {

QStringList ClipboardSearch::words(const QString& query) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QStringList pieces = query.split(space, Qt::SkipEmptyParts);
    for (QString& piece : pieces)
        piece = ClipboardText::folded(piece);
    // A word that folds to nothing (a lone combining mark) is found everywhere.
    pieces.removeAll(QString());
    return pieces;
}

const QString& ClipboardSearch::folded(const ClipboardEntry& entry) {
    const QString content = entry.payload.searchText();
    auto it = m_folded.find(entry.id);
    // A record keeps its id when it becomes a favorite; its text does not change then, but a title
    // or content that did is folded again.
    if (it == m_folded.end() || it->title != entry.title || it->contentSize != content.size()) {
        Folded value{entry.title, content.size(),
                     ClipboardText::folded(entry.title + QLatin1Char('\n') + content + QLatin1Char('\n')
                                           + (entry.context ? entry.context->frontmostName : QString())
                                           + QLatin1Char('\n')
                                           + (entry.context ? entry.context->frontmostBundleID : QString()))};
        it = m_folded.insert(entry.id, std::move(value));
    }
    return it->text;
}

void ClipboardSearch::update(const QList<ClipboardEntry>& records) {
    QSet<QUuid> present;
    present.reserve(records.size());
    for (const ClipboardEntry& entry : records) {
        present.insert(entry.id);
        folded(entry);
    }
    for (auto it = m_folded.begin(); it != m_folded.end();) {
        if (present.contains(it.key()))
            ++it;
        else
            it = m_folded.erase(it);
    }
}

bool ClipboardSearch::matches(const ClipboardEntry& entry, const QStringList& words) {
    if (words.isEmpty())
        return true;
    const QString& text = folded(entry);
    return std::all_of(words.begin(), words.end(), [&text](const QString& word) { return text.contains(word); });
}

ClipboardSearch::Result ClipboardSearch::filter(const QList<ClipboardEntry>& records, const QString& query,
                                                qsizetype limit) {
    const QStringList pieces = words(query);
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
