// The Shelf page's search, matched as the user's language compares letters, and what a drop onto the
// page offers it.
#include "TALVORN/files/shelfviews/ShelfPage.h"

#include <QMimeData>
#include <memory>
#include <string_view>

#include <unicode/coll.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/unistr.h>

namespace talvorn {
namespace {

// Both sides hold UTF-16, so the units are copied as they are. The length counts units, not
// characters: one emoji outside the basic plane counts as 2.
icu::UnicodeString unicode(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

} // namespace

// A blank query is tested before empty text, so "  " matches even an untitled item, while "a"
// doesn't.
bool ShelfPage::contains(const QString& text, const QString& query) {
    if (query.trimmed().isEmpty())
        return true;
    if (text.isEmpty())
        return false;
    UErrorCode status = U_ZERO_ERROR;
    // One collator per thread: building one reads the locale's rules.
    thread_local std::unique_ptr<icu::RuleBasedCollator> collator = [] {
        UErrorCode made = U_ZERO_ERROR;
        // The C locale's collation tells capitals apart at the first strength: the root one does not.
        const icu::Locale& locale = icu::Locale::getDefault();
        const bool posix = std::string_view(locale.getVariant()) == "POSIX";
        std::unique_ptr<icu::Collator> base(icu::Collator::createInstance(posix ? icu::Locale::getRoot() : locale, made));
        // The search needs a rule-based collator, which createInstance doesn't promise by type. If
        // the cast fails, the thread keeps a null collator and uses Qt's comparison from then on.
        auto* rules = dynamic_cast<icu::RuleBasedCollator*>(base.get());
        if (U_FAILURE(made) || !rules)
            return std::unique_ptr<icu::RuleBasedCollator>();
        // Primary strength compares base letters only: in English "resume" finds "Résumé". The
        // fallback ignores case but still tells accents apart.
        rules->setStrength(icu::Collator::PRIMARY);
        // Ownership passes to the returned pointer; without the release both would delete the same
        // collator.
        base.release();
        return std::unique_ptr<icu::RuleBasedCollator>(rules);
    }();
    if (!collator)
        return text.contains(query.trimmed(), Qt::CaseInsensitive);
    const icu::UnicodeString pattern = unicode(query.trimmed());
    const icu::UnicodeString haystack = unicode(text);
    icu::StringSearch search(pattern, haystack, collator.get(), nullptr, status);
    if (U_FAILURE(status))
        return text.contains(query.trimmed(), Qt::CaseInsensitive);
    const int32_t found = search.first(status);
    return U_SUCCESS(status) && found != USEARCH_DONE;
}

// A match on the collection's name lets in each of its items, whatever their titles. Order follows
// the collections and then their items.
QList<ShelfPage::Entry> ShelfPage::entries(const QList<ShelfCollection>& collections, const QString& query) {
    QList<Entry> result;
    const bool all = query.trimmed().isEmpty();
    for (const ShelfCollection& collection : collections)
        for (const ShelfItem& item : collection.items)
            if (all || contains(item.title, query) || contains(item.contentText(), query)
                || contains(collection.name, query))
                result.append(Entry{collection.id, collection.name, item});
    return result;
}

// URLs win over text, since a dragged link often carries both and would otherwise arrive twice.
// Text is tested trimmed but passed on with its spaces.
QList<ShelfIncoming> ShelfPage::incomingFrom(const QMimeData& data) {
    QList<ShelfIncoming> incoming;
    if (data.hasUrls()) {
        for (const QUrl& url : data.urls())
            if (url.isValid())
                incoming.append(url);
        return incoming;
    }
    if (data.hasText() && !data.text().trimmed().isEmpty())
        incoming.append(data.text());
    return incoming;
}

} // namespace talvorn
