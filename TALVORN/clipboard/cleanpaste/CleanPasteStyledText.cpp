/*
 * Converts clipboard RTF and HTML into a list of text runs with optional links, and writes such a
 * list back as RTF. RTF goes through a one-pass reader that keeps a stack of group states; HTML is
 * parsed by QTextDocument and walked block by block. Both feed append, which joins neighbouring
 * runs with the same link. The writer produces fields the reader understands: the instruction with
 * the target comes first and the linked text after it, because the reader must know the link
 * before it meets the text.
 */
#include "TALVORN/clipboard/cleanpaste/CleanPasteStyledText.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

namespace talvorn {

namespace {

// \'hh escapes are Windows-1252, the code page word processors declare; it differs from Latin-1 only
// in 0x80–0x9F.
constexpr char16_t windows1252[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// 0x85 takes entry 5, U+2026; bytes outside the range 0x80 to 0x9F are their own code point, so
// 0xE9 stays U+00E9.
QChar fromCodePage(uchar byte) {
    return byte >= 0x80 && byte < 0xA0 ? QChar(windows1252[byte - 0x80]) : QChar(byte);
}

// Groups that hold no document text: tables, metadata, pictures, embedded objects.
const QSet<QByteArray>& skippedDestinations() {
    static const QSet<QByteArray> names{"fonttbl",     "colortbl",   "stylesheet", "info",       "pict",
                                        "header",      "footer",     "headerl",    "headerr",    "footerl",
                                        "footerr",     "listtable",  "listoverridetable",        "rsidtbl",
                                        "generator",   "xmlnstbl",   "themedata",  "colorschememapping",
                                        "latentstyles", "datastore", "object",     "filetbl",    "revtbl",
                                        "userprops",   "pgdsctbl",   "nonshppict", "fldtype"};
    return names;
}

// Used for one pass over one input: the position, group stack and pending link all carry over
// between calls. It holds the input by reference, so the bytes must outlive it.
class RtfReader {
public:
    explicit RtfReader(const QByteArray& input)
        : m_in(input) {}

    // Ends when the outermost group closes, so bytes after it are ignored. Input cut off before
    // that returns the text read so far.
    std::optional<CleanPasteStyledText> read() {
        if (!m_in.startsWith("{\\rtf"))
            return std::nullopt;
        while (m_at < m_in.size()) {
            const char c = m_in.at(m_at++);
            if (c == '{') {
                m_stack.append(m_stack.isEmpty() ? Group{} : m_stack.last());
                m_stack.last().isField = false;
                m_groupStart = true;
            } else if (c == '}') {
                if (m_stack.isEmpty())
                    break;
                close();
                if (m_stack.isEmpty())
                    break;
            } else if (c == '\\') {
                // Line ends in the source are layout and not text, so the branch after this one
                // drops them; paragraphs come from control words.
                control();
            } else if (c != '\r' && c != '\n') {
                put(QChar(uchar(c)));
            }
        }
        return m_out;
    }

private:
    struct Group {
        bool skip = false;
        int uc = 1;
        bool isField = false;
        bool instruction = false;
        bool result = false;
    };

    // The target often sits in a nested group, as in {\*\fldinst{HYPERLINK "x"}}. The inner close
    // still has an instruction as its parent, so the link is worked out at the outer close, when
    // the whole instruction is collected.
    void close() {
        const Group closed = m_stack.takeLast();
        const bool parentInstruction = !m_stack.isEmpty() && m_stack.last().instruction;
        if (closed.instruction && !parentInstruction)
            m_link = linkOf(m_instruction);
        // Without this, a later result group with no instruction of its own would take over the
        // old target.
        if (closed.isField)
            m_link.reset();
        m_groupStart = false;
    }

    // The quoted form may have one-letter switches before it: HYPERLINK \l "top" gives top. Other
    // fields, such as PAGE, give no link, so their result stays as plain text.
    static std::optional<QString> linkOf(const QString& instruction) {
        static const QRegularExpression quoted(QStringLiteral(R"(^\s*HYPERLINK\s+(?:\\[a-zA-Z]\s+)*"([^"]*)\")"));
        static const QRegularExpression bare(QStringLiteral(R"(^\s*HYPERLINK\s+([^\s"\\]+))"));
        if (const auto match = quoted.match(instruction); match.hasMatch() && !match.captured(1).isEmpty())
            return match.captured(1);
        if (const auto match = bare.match(instruction); match.hasMatch())
            return match.captured(1);
        return std::nullopt;
    }

    // Reads what follows a backslash: a single non-letter goes to symbol, otherwise letters form
    // the word and an optional signed number its parameter.
    void control() {
        if (m_at >= m_in.size())
            return;
        const char c = m_in.at(m_at);
        if (!std::isalpha(uchar(c))) {
            ++m_at;
            symbol(c);
            return;
        }
        const qsizetype start = m_at;
        while (m_at < m_in.size() && std::isalpha(uchar(m_in.at(m_at))))
            ++m_at;
        const QByteArray word = m_in.mid(start, m_at - start);
        std::optional<int> parameter;
        const qsizetype numberStart = m_at;
        if (m_at < m_in.size() && m_in.at(m_at) == '-')
            ++m_at;
        while (m_at < m_in.size() && std::isdigit(uchar(m_in.at(m_at))))
            ++m_at;
        if (m_at > numberStart)
            parameter = m_in.mid(numberStart, m_at - numberStart).toInt();
        // One space after a control word ends the word and is not text, so "\tab x" gives a tab
        // and x.
        if (m_at < m_in.size() && m_in.at(m_at) == ' ')
            ++m_at;
        const bool atGroupStart = std::exchange(m_groupStart, false);
        if (m_stack.isEmpty())
            return;
        Group& group = m_stack.last();
        // A listed name is skipped only while the group-start flag is up, and nested groups
        // inherit the skip.
        if (atGroupStart && skippedDestinations().contains(word)) {
            group.skip = true;
        } else if (word == "field") {
            group.isField = true;
        } else if (word == "fldinst") {
            group.instruction = true;
            // The instruction is usually written after \*, which has already marked the group as
            // skipped.
            group.skip = false;
            m_instruction.clear();
        } else if (word == "fldrslt") {
            group.result = true;
            group.skip = false;
        } else if (word == "par" || word == "line" || word == "row" || word == "sect" || word == "page") {
            put(u'\n');
        } else if (word == "tab" || word == "cell") {
            put(u'\t');
        } else if (word == "emdash") {
            put(QChar(0x2014));
        } else if (word == "endash") {
            put(QChar(0x2013));
        } else if (word == "bullet") {
            put(QChar(0x2022));
        } else if (word == "lquote") {
            put(QChar(0x2018));
        } else if (word == "rquote") {
            put(QChar(0x2019));
        } else if (word == "ldblquote") {
            put(QChar(0x201C));
        } else if (word == "rdblquote") {
            put(QChar(0x201D));
        } else if (word == "uc" && parameter) {
            group.uc = std::max(0, *parameter);
        } else if (word == "u" && parameter) {
            // The parameter is a signed 16-bit number: -10179 becomes 55357, the surrogate 0xD83D.
            // The character must be put before the skip count is set, or it would be swallowed as
            // its own substitute.
            put(QChar(char16_t(*parameter < 0 ? *parameter + 65536 : *parameter)));
            m_skipChars = group.uc;
        } else if (word == "bin" && parameter) {
            // The raw bytes after \bin may contain braces or backslashes, so they are jumped over
            // unread. A count reaching past the end simply ends the read loop.
            m_at += std::max(0, *parameter);
        }
    }

    void symbol(char c) {
        // Of the symbols, \* alone keeps the group-start state, so that in {\*\fonttbl the word
        // still counts as a destination.
        m_groupStart = m_groupStart && c == '*';
        switch (c) {
        case '\'': {
            bool ok = false;
            const uint byte = m_in.mid(m_at, 2).toUInt(&ok, 16);
            m_at += 2;
            if (ok)
                put(fromCodePage(uchar(byte)));
            break;
        }
        case '*':
            // Drops the content of an optional destination unless the following word turns
            // skipping off again, as \fldinst and \fldrslt do.
            if (!m_stack.isEmpty())
                m_stack.last().skip = true;
            m_groupStart = true;
            break;
        case '\\':
        case '{':
        case '}':
            put(QChar(uchar(c)));
            break;
        case '~':
            put(QChar(0x00A0));
            break;
        case '_':
            put(QChar(0x2011));
            break;
        // A backslash before a line end counts as a paragraph break, unlike a bare line end.
        case '\n':
        case '\r':
            put(u'\n');
            break;
        default:
            break;
        }
    }

    void put(QChar c) {
        if (m_skipChars > 0) {
            --m_skipChars;
            return;
        }
        if (m_stack.isEmpty())
            return;
        const Group& group = m_stack.last();
        if (group.instruction) {
            m_instruction += c;
            return;
        }
        if (group.skip)
            return;
        m_out.append(QString(c), group.result ? m_link : std::nullopt);
    }

    const QByteArray& m_in;
    qsizetype m_at = 0;
    QList<Group> m_stack;
    CleanPasteStyledText m_out;
    QString m_instruction;
    std::optional<QString> m_link;
    int m_skipChars = 0;
    bool m_groupStart = false;
};

// The space after \tab and the line end after \par close the control word, so "a", tab, "b"
// becomes "a\tab b" and the b is not read as part of the word.
void appendEscaped(QByteArray& out, const QString& text) {
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u'\\' || unit == u'{' || unit == u'}') {
            out += '\\';
            out += char(unit);
        } else if (unit == u'\n') {
            out += "\\par\n";
        } else if (unit == u'\t') {
            out += "\\tab ";
        } else if (unit < 0x80) {
            out += char(unit);
        } else {
            // RTF's \u takes a signed 16-bit value, followed by one substitute for old readers.
            out += "\\u" + QByteArray::number(int(int16_t(unit))) + '?';
        }
    }
}

} // namespace

// Empty text adds nothing, so no empty run arises here, and a change of link starts a new run.
void CleanPasteStyledText::append(const QString& text, const std::optional<QString>& link) {
    if (text.isEmpty())
        return;
    if (!runs.isEmpty() && runs.last().link == link)
        runs.last().text += text;
    else
        runs.append(Run{text, link});
}

QString CleanPasteStyledText::plainText() const {
    QString text;
    for (const Run& run : runs)
        text += run.text;
    return text;
}

std::optional<CleanPasteStyledText> CleanPasteStyledText::fromRtf(const QByteArray& rtf) {
    return RtfReader(rtf).read();
}

std::optional<CleanPasteStyledText> CleanPasteStyledText::fromHtml(const QByteArray& html) {
    if (html.isEmpty())
        return std::nullopt;
    QString source;
    // fromUtf16 uses the byte-order mark to pick the byte order and drops it; its length counts
    // 16-bit units, hence half the bytes.
    if (html.startsWith("\xFF\xFE") || html.startsWith("\xFE\xFF"))
        source = QString::fromUtf16(reinterpret_cast<const char16_t*>(html.constData()), html.size() / 2);
    else
        source = QString::fromUtf8(html);
    QTextDocument document;
    document.setHtml(source);
    CleanPasteStyledText styled;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The break goes between blocks, so two paragraphs a and b give "a\nb". It has no link, so
        // an anchor across both blocks becomes two linked runs.
        if (block != document.begin())
            styled.append(QStringLiteral("\n"));
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            if (!part.isValid())
                continue;
            QString text = part.text();
            // Line breaks inside a block come as line separators.
            text.replace(QChar(0x2028), u'\n');
            const QTextCharFormat format = part.charFormat();
            const bool anchored = format.isAnchor() && !format.anchorHref().isEmpty();
            styled.append(text, anchored ? std::optional<QString>(format.anchorHref()) : std::nullopt);
        }
    }
    return styled;
}

QByteArray CleanPasteStyledText::toRtf() const {
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n";
    for (const Run& run : runs) {
        if (!run.link) {
            appendEscaped(out, run.text);
            continue;
        }
        QString target = *run.link;
        // A quote inside the target would end the quoted HYPERLINK argument early.
        target.replace(u'"', QStringLiteral("%22"));
        out += "{\\field{\\*\\fldinst{HYPERLINK \"";
        appendEscaped(out, target);
        out += "\"}}{\\fldrslt{";
        appendEscaped(out, run.text);
        out += "}}}";
    }
    out += "}";
    return out;
}

} // namespace talvorn
