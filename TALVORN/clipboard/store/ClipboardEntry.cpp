/*
 * Checks a saved copy, picks its shown title and tests it against a search. Validity is built from
 * the parts: the payload and the context each judge themselves.
 */
#include "TALVORN/clipboard/store/ClipboardEntry.h"

#include "TALVORN/clipboard/store/ClipboardDate.h"
#include "TALVORN/clipboard/store/ClipboardText.h"

#include <QRegularExpression>

namespace talvorn {

bool ClipboardEntry::isValid() const
{
    if (ClipboardText::isBlank(title) || ClipboardText::utf8Length(title) > titleByteLimit)
        return false;
    if (!payload.isValid() || !ClipboardDate::isInRange(createdAt))
        return false;
    return !context || context->isValid();
}

QString ClipboardEntry::displayTitle() const
{
    // A favorite link keeps its stored title; only history records fall through to the payload's
    // own.
    if (!isFavorite() && payload.kind() == ClipboardKind::link)
        return payload.defaultTitle();
    return title;
}

bool ClipboardEntry::matches(const QString& query, std::optional<ClipboardKind> kind) const
{
    if (kind && payload.kind() != *kind)
        return false;
    const QStringList pieces = query.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return true;
    // The pieces hold no white space, so the newlines stop a piece from matching across two
    // fields: title "foo" before text "bar" is not found by "ob".
    const QString searched = ClipboardText::folded(
        title + QLatin1Char('\n') + payload.searchText() + QLatin1Char('\n')
        + (context ? context->frontmostName : QString()) + QLatin1Char('\n')
        + (context ? context->frontmostBundleID : QString()));
    return std::all_of(pieces.begin(), pieces.end(),
                       [&](const QString& piece) { return searched.contains(ClipboardText::folded(piece)); });
}

} // namespace talvorn
