#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// Rich text reduced to what clean paste keeps of it: the text, with links on some runs. Fonts, sizes,
// colours and every other attribute of a copy are gone once it is read into this form. Plain value;
// any thread.
struct CleanPasteStyledText {
    struct Run {
        QString text;
        // The link target as written in the source; none for text without a link.
        std::optional<QString> link;
        bool operator==(const Run&) const = default;
    };

    QList<Run> runs;

    bool operator==(const CleanPasteStyledText&) const = default;

    // Appends to the last run when it has the same link.
    void append(const QString& text, const std::optional<QString>& link = std::nullopt);
    QString plainText() const;

    // RTF as word processors put it on the clipboard: the text with \uN and \'hh escapes, paragraphs
    // and line breaks, and HYPERLINK fields; nothing when the bytes are not an RTF document.
    static std::optional<CleanPasteStyledText> fromRtf(const QByteArray& rtf);
    // An HTML document or fragment (UTF-8, or UTF-16 with its byte-order mark) with its anchors.
    // Needs the GUI application (its text layout reads fonts).
    static std::optional<CleanPasteStyledText> fromHtml(const QByteArray& html);
    // An RTF document of the text with its links as HYPERLINK fields and no other formatting.
    QByteArray toRtf() const;
};

} // namespace talvorn
