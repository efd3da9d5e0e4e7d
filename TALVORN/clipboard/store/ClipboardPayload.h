#pragma once

#include "TALVORN/clipboard/store/ClipboardImage.h"
#include "TALVORN/clipboard/store/ClipboardKind.h"
#include "TALVORN/vocabulary/ShelfFileReference.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <variant>

namespace talvorn {

// The content of one clipboard record: exactly one of a text, a web link, an image or a list of file
// references.
class ClipboardPayload final {
public:
    static constexpr qint64 textByteLimit = 65'536;
    static constexpr int fileReferenceLimit = 20;

    using Files = QList<ShelfFileReference>;

    ClipboardPayload() = default;
    static ClipboardPayload text(QString text);
    // Held in the form it is saved in (linkText read back), so a record equals itself after a restart:
    // a "#" inside a fragment is saved as "%23", which reads back as a different QUrl.
    static ClipboardPayload link(QUrl url);
    static ClipboardPayload image(ClipboardImage image) { return ClipboardPayload(Value(std::move(image))); }
    static ClipboardPayload files(Files references) { return ClipboardPayload(Value(std::move(references))); }

    ClipboardKind kind() const { return ClipboardKind(m_value.index()); }
    const QString* asText() const { return std::get_if<QString>(&m_value); }
    const QUrl* asLink() const { return std::get_if<QUrl>(&m_value); }
    const ClipboardImage* asImage() const { return std::get_if<ClipboardImage>(&m_value); }
    ClipboardImage* asImage() { return std::get_if<ClipboardImage>(&m_value); }
    const Files* asFiles() const { return std::get_if<Files>(&m_value); }

    bool isValid() const;
    QString defaultTitle() const;
    // Text and link bytes in UTF-8, the image's byte count, and for files the bookmark, path and
    // volume bytes of every reference.
    qint64 byteCount() const;
    // What search looks through: the text, the link, nothing for an image, the paths one a line.
    QString searchText() const;
    // The duplicate test of a new copy: texts equal once trimmed, links equal by their comparison
    // key, anything else by equality.
    bool isSameContent(const ClipboardPayload& other) const;

    // A link's text form as saved and measured: fully encoded.
    static QString linkText(const QUrl& url);
    // A link without its fragment, its host in lower case and one final "/" of its path removed.
    static QString linkComparisonKey(const QUrl& url);

    friend bool operator==(const ClipboardPayload&, const ClipboardPayload&) = default;

private:
    // In the order of ClipboardKind.
    using Value = std::variant<QString, QUrl, ClipboardImage, Files>;
    explicit ClipboardPayload(Value value) : m_value(std::move(value)) {}

    Value m_value;
    // A text's UTF-8 length, measured once: the library's checks ask for it on every change.
    qint64 m_textBytes = 0;
};

} // namespace talvorn
