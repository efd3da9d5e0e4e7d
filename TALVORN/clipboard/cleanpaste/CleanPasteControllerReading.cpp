// What of the clipboard clean paste may read, and how a copy becomes the result written back.
#include "TALVORN/clipboard/cleanpaste/CleanPasteController.h"

#include "TALVORN/clipboard/cleanpaste/CleanPasteCleaner.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QUrl>

namespace talvorn {

namespace {

// These three marks carry link borders through the text cleaning as ordinary characters from
// Unicode's private use area. A label "site" for link 0 is written as linkOpen, "0", labelOpen,
// "site", linkClose.
constexpr char16_t linkOpen = 0xE000;
constexpr char16_t labelOpen = 0xE001;
constexpr char16_t linkClose = 0xE002;

// markLinks runs copied text through this first, since a mark already in the copy would read as a
// link border in rebuildLinks.
QString withoutMarkers(QString text) {
    text.remove(QChar(linkOpen));
    text.remove(QChar(labelOpen));
    text.remove(QChar(linkClose));
    return text;
}

// The order matters: readRichText tries these names from first to last and returns the first that
// parses.
const QStringList& rtfTypes() {
    static const QStringList types{QStringLiteral("text/rtf"), QStringLiteral("application/rtf"),
                                   QStringLiteral("text/richtext")};
    return types;
}

// The entries of a URI list, comments left out.
QStringList uriListEntries(const QByteArray& bytes) {
    // Splitting at the line feed and trimming also takes off the carriage return of CRLF lists, so
    // the last line break yields no extra entry.
    QStringList entries;
    for (const QByteArray& line : bytes.split('\n')) {
        const QByteArray entry = line.trimmed();
        if (!entry.isEmpty() && !entry.startsWith('#'))
            entries.append(QString::fromUtf8(entry));
    }
    return entries;
}

bool containsWhitespace(const QString& text) {
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isSpace(c))
            return true;
    }
    return false;
}

} // namespace

// A name listed here marks a copy as formatted even where readRichText has no reader for it. The
// Qt and OpenDocument types set the rich flag only; their text has to come from another type.
const QStringList& CleanPasteController::richTextTypes() {
    static const QStringList types{QStringLiteral("text/html"), QStringLiteral("text/rtf"),
                                   QStringLiteral("application/rtf"), QStringLiteral("text/richtext"),
                                   QStringLiteral("application/x-qt-richtext"),
                                   QStringLiteral("application/vnd.oasis.opendocument.text")};
    return types;
}

// Names are compared exactly and case counts, except that whatever starts with "image/" matches.
bool CleanPasteController::isFileOrImageType(const QString& type) {
    static const QStringList types{QStringLiteral("x-special/gnome-copied-files"),
                                   QStringLiteral("application/x-kde-cutselection"),
                                   QStringLiteral("application/x-kde4-urilist"),
                                   QStringLiteral("application/vnd.portal.files"),
                                   QStringLiteral("application/vnd.portal.filetransfer"),
                                   QStringLiteral("application/pdf"), QStringLiteral("application/x-qt-image"),
                                   QStringLiteral("PIXMAP"), QStringLiteral("BITMAP")};
    return type.startsWith(QStringLiteral("image/")) || types.contains(type);
}

// Returns nothing for a copy that must be left alone. The type names are judged before any data is
// asked for, so a private, file or image copy is refused without its content being read.
std::optional<CleanPasteController::Contents> CleanPasteController::readContents(platform::Pasteboard& pasteboard,
                                                                                const CleanPasteOptions& options,
                                                                                bool asked) {
    const std::optional<QStringList> types = pasteboard.types();
    if (!types || types->isEmpty())
        return std::nullopt;
    for (const QString& type : *types) {
        // A restored copy is the user's own put back after a text passed through the clipboard (or
        // taken again from a history): the watch saw it when it was copied, a request cleans it.
        if (asked && type == platform::Pasteboard::restoredMarkerType())
            continue;
        if (platform::Pasteboard::privateTypes().contains(type) || isFileOrImageType(type))
            return std::nullopt;
    }
    Contents contents;
    // Lets cleanContents offer the result as a link as well; a URI list with a single entry sets
    // it too, further down.
    contents.offersLink = types->contains(QStringLiteral("text/x-moz-url"));
    // The clipboard holds one item at a time; several copied things (files, links) come as a URI list
    // of several entries, and files as file addresses.
    if (types->contains(QString::fromLatin1(uriListType))) {
        const auto bytes = pasteboard.data(QString::fromLatin1(uriListType));
        const QStringList entries = bytes ? uriListEntries(*bytes) : QStringList();
        // A list that could not be read counts as empty and is refused as well. The size test has
        // to come first, because first() needs an entry.
        if (entries.size() != 1 || QUrl(entries.first()).isLocalFile())
            return std::nullopt;
        contents.offersLink = true;
    }
    if (types->contains(QString::fromLatin1(sourceType))) {
        const auto source = pasteboard.data(QString::fromLatin1(sourceType));
        // A copy naming this application as its source is left alone. A source that is offered but
        // can't be read does not stop the read.
        if (source && QString::fromUtf8(*source).trimmed() == QLatin1String(ownApplicationID))
            return std::nullopt;
    }
    bool hasPlain = false;
    for (const QString& type : platform::Pasteboard::plainTextTypes())
        hasPlain = hasPlain || types->contains(type);
    for (const QString& type : *types) {
        if (!richTextTypes().contains(type))
            continue;
        contents.rich = true;
        // Parsing is needed only to keep links or to get text when no plain type is offered. With
        // plain text and links not kept, styled stays empty.
        if (options.keepsLinks || !hasPlain)
            contents.styled = readRichText(pasteboard, *types);
        // One call is enough, because readRichText looks through the whole type list itself.
        break;
    }
    if (!contents.rich && !hasPlain)
        return std::nullopt;
    // The pasteboard's own plain text wins, and the text of the parsed copy steps in only when
    // there is none. A copy that yields neither is left alone.
    if (const auto text = pasteboard.string())
        contents.text = *text;
    else if (contents.styled)
        contents.text = contents.styled->plainText();
    else
        return std::nullopt;
    // The limit counts UTF-8 bytes, not characters: a euro sign is one QChar but counts as three.
    if (contents.text.isEmpty() || contents.text.toUtf8().size() > maximumTextBytes)
        return std::nullopt;
    return contents;
}

// RTF is preferred. A type that can't be read or parsed is passed over for the next one, and HTML
// is the last resort.
std::optional<CleanPasteStyledText> CleanPasteController::readRichText(platform::Pasteboard& pasteboard,
                                                                       const QStringList& types) {
    for (const QString& type : rtfTypes()) {
        if (!types.contains(type))
            continue;
        if (const auto bytes = pasteboard.data(type)) {
            if (auto styled = CleanPasteStyledText::fromRtf(*bytes))
                return styled;
        }
    }
    if (!types.contains(QStringLiteral("text/html")))
        return std::nullopt;
    const auto html = pasteboard.data(QStringLiteral("text/html"));
    if (!html || html->size() > maximumHtmlBytes)
        return std::nullopt;
    return CleanPasteStyledText::fromHtml(*html);
}

// Returns nothing when the clipboard should stay as it is. Text with links to keep is marked,
// cleaned and rebuilt; other text goes straight through cleanText.
std::optional<CleanPasteResult> CleanPasteController::cleanContents(const Contents& contents,
                                                                    const CleanPasteOptions& options, bool forced) {
    CleanPasteResult result;
    result.report.clearedFormatting = contents.rich;
    bool cleanedWithLinks = false;
    if (contents.styled && options.keepsLinks) {
        const MarkedText marked = markLinks(*contents.styled);
        if (!marked.links.isEmpty()) {
            // The label texts are cleaned in place within their sentence, while the targets wait
            // in marked.links and are cleaned on their own.
            const QString cleanedMarked = CleanPasteCleaner::cleanText(marked.text, options, result.report);
            QStringList links;
            for (const QString& target : marked.links) {
                // No value means the target needs no change, so it is kept. Each target adds
                // exactly one entry, which keeps the numbers in the marked text valid as indexes.
                const auto cleanedLink = CleanPasteCleaner::cleanLink(target);
                links.append(cleanedLink ? cleanedLink->text : target);
            }
            const RebuiltLinks rebuilt = rebuildLinks(cleanedMarked, links);
            result.text = rebuilt.text;
            if (rebuilt.keptLink)
                result.rtf = rebuilt.styled.toRtf();
            cleanedWithLinks = true;
        }
    }
    // Also taken when the styled copy holds no link worth keeping.
    if (!cleanedWithLinks)
        result.text = CleanPasteCleaner::cleanText(contents.text, options, result.report);
    const bool changed = result.report.changedText || result.text != contents.text;
    // A rich copy is rewritten even unchanged, to drop its formatting.
    if (!contents.rich && result.text == contents.text && !forced)
        return std::nullopt;
    // Text that cleans away to nothing is not written, so the user's copy is not replaced by an
    // empty one.
    if (result.text.isEmpty())
        return std::nullopt;
    // The link is offered only if the cleaned text is one unbroken address with a scheme. A bare
    // host and path has no scheme and stays text only.
    if (contents.offersLink && !containsWhitespace(result.text)) {
        const QUrl url(result.text, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            result.link = result.text;
    }
    result.report.changedText = changed;
    return result;
}

// Joins the runs into one string. "See " followed by a linked "site" becomes "See ", linkOpen,
// "0", labelOpen, "site", linkClose, with the target at links[0].
CleanPasteController::MarkedText CleanPasteController::markLinks(const CleanPasteStyledText& styled) {
    MarkedText marked;
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")};
    for (const CleanPasteStyledText::Run& run : styled.runs) {
        const QString text = withoutMarkers(run.text);
        // A run with another scheme or an invalid target keeps its text and loses its link.
        const bool linked = run.link && !text.isEmpty() && QUrl(*run.link).isValid()
                            && schemes.contains(QUrl(*run.link).scheme().toLower());
        if (!linked) {
            marked.text += text;
            continue;
        }
        // The size is taken before the target is appended, so the number written is the index the
        // target gets on the next line.
        marked.text += QChar(linkOpen) + QString::number(marked.links.size()) + QChar(labelOpen) + text + QChar(linkClose);
        marked.links.append(*run.link);
    }
    return marked;
}

// Undoes markLinks after cleaning. The plain and the styled result get the same pieces in the same
// order, so their texts stay equal.
CleanPasteController::RebuiltLinks CleanPasteController::rebuildLinks(const QString& marked, const QStringList& links) {
    RebuiltLinks rebuilt;
    QString rest = marked;
    while (!rest.isEmpty()) {
        const qsizetype open = rest.indexOf(QChar(linkOpen));
        if (open < 0)
            break;
        const QString before = rest.left(open);
        rebuilt.text += before;
        rebuilt.styled.append(before);
        const QString tail = rest.mid(open + 1);
        if (tail.isEmpty()) {
            rest.clear();
            break;
        }
        const qsizetype label = tail.indexOf(QChar(labelOpen));
        const qsizetype close = tail.indexOf(QChar(linkClose));
        bool numeric = false;
        // The test for label > 0 matters because left() with a negative length returns the whole
        // string.
        const QString digits = label > 0 ? tail.left(label) : QString();
        const int index = digits.toInt(&numeric);
        // toInt also accepts signs and surrounding spaces. Without this check "-1" would pass the
        // upper bound below and index before the start of the list.
        const bool allDigits = !digits.isEmpty() && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        });
        if (label < 0 || close < 0 || label >= close || !numeric || !allDigits || index >= links.size()) {
            // A broken mark loses its linkOpen and the scan goes on behind it, so its text
            // survives without a link.
            rest = tail;
            continue;
        }
        // For a tail of "0", labelOpen, "site", linkClose, label is 1 and close is 6, so 4
        // characters are taken from position 2.
        const QString text = tail.mid(label + 1, close - label - 1);
        rebuilt.text += text;
        const QUrl url(links.at(index));
        if (url.isValid() && !links.at(index).isEmpty()) {
            rebuilt.styled.append(text, links.at(index));
            rebuilt.keptLink = true;
        } else {
            rebuilt.styled.append(text);
        }
        rest = tail.mid(close + 1);
    }
    // No linkOpen is left here, but a broken link may have left its other marks behind.
    const QString remainder = withoutMarkers(rest);
    rebuilt.text += remainder;
    rebuilt.styled.append(remainder);
    return rebuilt;
}

} // namespace talvorn
