#pragma once

#include <QByteArray>
#include <QString>
#include <string_view>

namespace talvorn {

// Appends compact JSON to one growing buffer, character for character as the JSON library writes it
// (UTF-8 kept as it is; quote, backslash and control characters escaped the library's way; numbers
// in its shortest round-trip form). Saving the clipboard library goes through here because building
// the library's tree of values and escaping it byte by byte cost most of every commit.
class ClipboardJsonWriter final {
public:
    explicit ClipboardJsonWriter(qsizetype expectedSize = 0) { m_text.reserve(expectedSize); }

    // Structure and keys, written as given: the caller passes only ASCII that needs no escaping.
    void raw(std::string_view text) { m_text.append(text.data(), qsizetype(text.size())); }
    void string(const QString& text);
    void string(std::string_view utf8);
    void integer(qint64 value);
    void unsignedInteger(quint64 value);
    void number(double value);
    void boolean(bool value) { raw(value ? "true" : "false"); }

    qsizetype size() const { return m_text.size(); }
    QByteArray take() { return std::move(m_text); }

private:
    QByteArray m_text;
};

} // namespace talvorn
