#include "TALVORN/clipboard/page/ClipboardSearch.h"

#include "TALVORN/clipboard/store/ClipboardText.h"
#include "TALVORN/kit/QueuedContinuation.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <string.h>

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

QByteArray ClipboardSearch::folded(const QString& text, RunCache* cache) {
    // Decomposition never reaches across an ASCII character (each is a starter that decomposes to
    // itself), and case folding and dropping marks go character by character, so ASCII runs fold by
    // lower-casing and only the runs between them take the full path.
    QByteArray result(text.size(), Qt::Uninitialized);
    char* out = result.data();
    qsizetype written = 0;
    const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const char16_t c = data[i];
        if (c < 0x80) {
            out[written++] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < size && data[end] >= 0x80)
            ++end;
        const QString piece = text.sliced(i, end - i);
        QByteArray run;
        if (cache && piece.size() <= 64) {
            auto hit = cache->constFind(piece);
            if (hit == cache->cend())
                hit = cache->insert(piece, ClipboardText::folded(piece).toUtf8());
            run = *hit;
        } else {
            run = ClipboardText::folded(piece).toUtf8();
        }
        result.truncate(written);
        result.append(run);
        result.resize(written + run.size() + (size - end));
        out = result.data();
        written += run.size();
        i = end;
    }
    result.truncate(written);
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

ClipboardSearch::Folded ClipboardSearch::fold(const ClipboardEntry& entry, RunCache* cache) {
    const QString content = entry.payload.searchText();
    // Line breaks are ASCII, so the pieces fold apart as they would together.
    QByteArray text = folded(entry.title, cache);
    text += '\n';
    text += folded(content, cache);
    text += '\n';
    if (entry.context)
        text += folded(entry.context->frontmostName, cache);
    text += '\n';
    if (entry.context)
        text += folded(entry.context->frontmostBundleID, cache);
    return {entry.title, content.size(), std::move(text)};
}

bool ClipboardSearch::isCurrent(const Folded& folded, const ClipboardEntry& entry) {
    // A record keeps its id when it becomes a favorite; its text does not change then, but a title
    // or content that did is folded again.
    return folded.title == entry.title && folded.contentSize == entry.payload.searchText().size();
}

const QByteArray& ClipboardSearch::foldedText(const ClipboardEntry& entry) {
    auto it = m_folded.find(entry.id);
    if (it == m_folded.end())
        it = m_folded.insert(entry.id, fold(entry));
    return it->text;
}

void ClipboardSearch::update(const QList<ClipboardEntry>& records) {
    RunCache cache;
    QSet<QUuid> present;
    present.reserve(records.size());
    for (const ClipboardEntry& entry : records) {
        present.insert(entry.id);
        auto it = m_folded.find(entry.id);
        if (it == m_folded.end())
            m_folded.insert(entry.id, fold(entry, &cache));
        else if (!isCurrent(*it, entry))
            *it = fold(entry, &cache);
    }
    for (auto it = m_folded.begin(); it != m_folded.end();) {
        if (present.contains(it.key()))
            ++it;
        else
            it = m_folded.erase(it);
    }
}

void ClipboardSearch::prepare(const QList<ClipboardEntry>& records) {
    QList<ClipboardEntry> missing;
    QSet<QUuid> present;
    for (const ClipboardEntry& entry : records) {
        present.insert(entry.id);
        auto it = m_folded.find(entry.id);
        if (it != m_folded.end() && isCurrent(*it, entry))
            continue;
        // A changed record is folded again, by a search that comes first if need be.
        if (it != m_folded.end())
            m_folded.erase(it);
        missing.append(entry);
    }
    m_folded.removeIf([&present](const auto& item) { return !present.contains(item.key()); });
    if (missing.isEmpty())
        return;
    ++m_preparing;
    QPointer<ClipboardSearch> self(this);
    thenQueued(QtConcurrent::run([missing] {
        QList<std::pair<ClipboardEntry, Folded>> made;
        made.reserve(missing.size());
        RunCache cache;
        for (const ClipboardEntry& entry : missing)
            made.append({entry, fold(entry, &cache)});
        return made;
    }), QCoreApplication::instance(), [self](const QList<std::pair<ClipboardEntry, Folded>>& made) {
        if (!self)
            return;
        --self->m_preparing;
        // Only what is still wanted, and not folded meanwhile by a search.
        for (const auto& [entry, value] : made) {
            if (!self->m_folded.contains(entry.id))
                self->m_folded.insert(entry.id, value);
        }
    });
}

bool ClipboardSearch::matches(const ClipboardEntry& entry, const QList<QByteArray>& words) {
    if (words.isEmpty())
        return true;
    const QByteArray& text = foldedText(entry);
    // glibc's memmem scans several times faster than a generic search, and typing scans everything.
    return std::all_of(words.begin(), words.end(), [&text](const QByteArray& word) {
        return memmem(text.constData(), size_t(text.size()), word.constData(), size_t(word.size())) != nullptr;
    });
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
