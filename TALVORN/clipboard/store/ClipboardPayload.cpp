/*
 * Builds, checks, measures, titles and compares the content of a clipboard record. Most methods
 * switch on the kind, which is the index of the variant's active alternative, so the matching
 * pointer accessor cannot be null inside its case. Texts and links are prepared once when the
 * payload is made, and validity is a separate question: a payload can be built from unusable
 * content and is refused only when isValid is asked.
 */
#include "TALVORN/clipboard/store/ClipboardPayload.h"

#include "TALVORN/clipboard/store/ClipboardText.h"
#include "TALVORN/kit/LocalItemOpener.h"

#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace talvorn {
namespace {

// Every condition must hold. The nanoseconds are the part below one second, so 999,999,999 passes
// and 1,000,000,000 does not.
bool isValidReference(const ShelfFileReference& reference)
{
    // The volume's limit is in characters: cut at 1,024 it must lose nothing.
    return !reference.bookmark.isEmpty() && reference.bookmark.size() <= 65'536
           && reference.lastKnownPath.startsWith(QLatin1Char('/'))
           && ClipboardText::utf8Length(reference.lastKnownPath) <= 16'384 && !reference.volume.isEmpty()
           && ClipboardText::firstCharacters(reference.volume, 1'024).size() == reference.volume.size()
           && reference.inode != 0 && reference.birthSeconds > 0 && reference.birthNanoseconds >= 0
           && reference.birthNanoseconds < 1'000'000'000;
}

// Takes the first UTF-16 unit of a grapheme, which is enough: each listed character fits in one
// unit, and a CR LF pair is recognized by its CR.
bool isNewlineCharacter(char32_t first)
{
    return first == 0x0A || first == 0x0B || first == 0x0C || first == 0x0D || first == 0x85 || first == 0x2028
           || first == 0x2029;
}

// Returns the first non-empty line, cut to 80 characters. For "\r\nHello\nWorld" the first
// boundary is 2, and the piece before the separator is empty, so `start` becomes 2; the separator
// at 7 then ends the piece 2 to 7, "Hello".
QString textTitle(const QString& text)
{
    // Pieces between newline characters, where a grapheme (so a CR LF pair) counts as one character.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    qsizetype position = 0;
    while (true) {
        const qsizetype next = finder.toNextBoundary();
        const bool atEnd = next < 0;
        const qsizetype end = atEnd ? text.size() : next;
        // The test for the end comes first because `position` then equals the text's size, where
        // no character can be read.
        const bool separator = !atEnd && isNewlineCharacter(text.at(position).unicode());
        if (separator || atEnd) {
            const qsizetype pieceEnd = separator ? position : end;
            if (pieceEnd > start)
                return ClipboardText::firstCharacters(text.mid(start, pieceEnd - start), 80);
            start = end;
        }
        if (atEnd)
            break;
        position = end;
    }
    // Reached when the text is empty or consists of newlines only.
    return QStringLiteral("Text");
}

} // namespace

ClipboardPayload ClipboardPayload::text(QString text)
{
    // Measured before the text is moved into the payload on the next line.
    const qint64 bytes = ClipboardText::utf8Length(text);
    ClipboardPayload payload{Value(std::move(text))};
    payload.m_textBytes = bytes;
    return payload;
}

ClipboardPayload ClipboardPayload::link(QUrl url)
{
    // An invalid URL is kept as it came, leaving the verdict to isValid.
    if (url.isValid())
        url = QUrl::fromEncoded(url.toEncoded(QUrl::FullyEncoded), QUrl::StrictMode);
    return ClipboardPayload(Value(std::move(url)));
}

QString ClipboardPayload::linkText(const QUrl& url)
{
    return QString::fromUtf8(url.toEncoded(QUrl::FullyEncoded));
}

QString ClipboardPayload::linkComparisonKey(const QUrl& url)
{
    if (!url.isValid())
        return linkText(url);
    QUrl key = url;
    key.setFragment(QString());
    key.setHost(url.host().toLower());
    // The path is read and set back in encoded form, so "%2F" stays "%2F"; the default mode of
    // setPath would take the percent sign literally and encode it again.
    const QString path = key.path(QUrl::FullyEncoded);
    if (path.endsWith(QLatin1Char('/')))
        key.setPath(path.chopped(1), QUrl::StrictMode);
    const QString text = linkText(key);
    // An empty result means the changed URL has no usable text; the unchanged link then serves as
    // the key, so unrelated links do not all compare equal.
    return text.isEmpty() ? linkText(url) : text;
}

bool ClipboardPayload::isValid() const
{
    switch (kind()) {
    case ClipboardKind::text:
        // The limit counts UTF-8 bytes, not characters: 30,000 characters of three bytes each make
        // 90,000 and are refused.
        return !ClipboardText::isBlank(*asText()) && m_textBytes <= textByteLimit;
    case ClipboardKind::link:
        return LocalItemOpener::isSafeWebLink(*asLink());
    case ClipboardKind::image:
        return asImage()->isValid();
    case ClipboardKind::files: {
        const Files& references = *asFiles();
        if (references.isEmpty() || references.size() > fileReferenceLimit)
            return false;
        // One bad reference makes the whole list invalid.
        return std::all_of(references.begin(), references.end(), isValidReference);
    }
    }
    return false;
}

QString ClipboardPayload::defaultTitle() const
{
    switch (kind()) {
    case ClipboardKind::text:
        return textTitle(*asText());
    case ClipboardKind::link: {
        const QUrl& url = *asLink();
        QString title = url.host().isEmpty() ? QStringLiteral("Web Link") : url.host();
        title.remove(QStringLiteral("www."));
        const QString path = url.path(QUrl::FullyDecoded);
        if (path != QLatin1String("/"))
            title += path;
        return ClipboardText::firstCharacters(title, 80);
    }
    case ClipboardKind::image:
        return QStringLiteral("Image · %1 × %2").arg(asImage()->width).arg(asImage()->height);
    case ClipboardKind::files: {
        const Files& references = *asFiles();
        if (references.size() == 1)
            return ClipboardText::firstCharacters(QFileInfo(references.first().lastKnownPath).fileName(), 80);
        return QStringLiteral("%1 File References").arg(references.size());
    }
    }
    return {};
}

qint64 ClipboardPayload::byteCount() const
{
    switch (kind()) {
    case ClipboardKind::text:
        return m_textBytes;
    case ClipboardKind::link:
        return ClipboardText::utf8Length(linkText(*asLink()));
    case ClipboardKind::image:
        return asImage()->byteCount;
    case ClipboardKind::files: {
        qint64 total = 0;
        // Inode and birth times are not counted. A bookmark of 800 bytes, a path of 40 and a
        // volume of 10 add 850.
        for (const ShelfFileReference& reference : *asFiles())
            total += reference.bookmark.size() + ClipboardText::utf8Length(reference.lastKnownPath)
                     + ClipboardText::utf8Length(reference.volume);
        return total;
    }
    }
    return 0;
}

QString ClipboardPayload::searchText() const
{
    switch (kind()) {
    case ClipboardKind::text:
        return *asText();
    case ClipboardKind::link:
        return linkText(*asLink());
    case ClipboardKind::image:
        return {};
    case ClipboardKind::files: {
        QStringList paths;
        for (const ShelfFileReference& reference : *asFiles())
            paths.append(reference.lastKnownPath);
        return paths.join(QLatin1Char('\n'));
    }
    }
    return {};
}

bool ClipboardPayload::isSameContent(const ClipboardPayload& other) const
{
    if (kind() != other.kind())
        return false;
    // The kinds are equal here, so the other payload's pointer is set as well. Only whitespace at
    // the ends is ignored; inner spacing and letter case still make two texts different.
    if (const QString* text = asText())
        return QStringView(*text).trimmed() == QStringView(*other.asText()).trimmed();
    if (const QUrl* url = asLink())
        return linkComparisonKey(*url) == linkComparisonKey(*other.asLink());
    return *this == other;
}

} // namespace talvorn
