/*
 * Turns a file the user picks into plain script text, or into a reason why it cannot. read()
 * chooses a reader by the file's extension, and by its first bytes when the extension is unknown.
 * The file is loaded whole under a size limit, and the reader for its format extracts the text.
 * Whatever the format, the result then goes through the same cleaning, the check for emptiness and
 * the length check. The functions share no changing state, and each passes failure back as a
 * value.
 */
#include "TALVORN/launcher/teleprompter/TeleprompterImport.h"

#include "TALVORN/launcher/teleprompter/TeleprompterPdfModule.h"
#include "TALVORN/launcher/teleprompter/TeleprompterScript.h"
#include "TALVORN/shortcuts/TextLength.h"
#include "platform/libraries/ArchiveLibrary.h"
#include "platform/libraries/ProgramModule.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextDocument>
#include <QXmlStreamReader>
#include <fcntl.h>
#include <iconv.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn::TeleprompterImport {

namespace {

using Result = std::expected<QString, Failure>;

// Reads a regular file whole, after checking what it is and how large it is on the open descriptor:
// a FIFO or a device never blocks us, and a huge file is never read.
std::expected<QByteArray, Failure> readFile(const QString& path, qint64 limit) {
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK lets the open of a FIFO with no writer return at once, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. The type is checked afterwards on the same
    // descriptor, so the path cannot come to mean another file in between.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::unexpected(Failure::unreadable);
    // Closes the descriptor on every return below.
    const std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* f) {
        ::close(*f);
        delete f;
    });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::unexpected(Failure::unreadable);
    if (st.st_size > limit)
        return std::unexpected(Failure::tooLong);
    QByteArray bytes;
    bytes.resize(qsizetype(st.st_size));
    qsizetype done = 0;
    // read() may deliver less than asked or be interrupted by a signal, so it is repeated until
    // the size seen by fstat is reached. A file that shrank meanwhile ends the loop early and is
    // cut to what was read; bytes added later are left out.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::unexpected(Failure::unreadable);
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

// Converts all the bytes or nothing: an unknown code page, or a byte sequence that is invalid or
// incomplete in it, gives no value, and the caller picks its own fallback.
std::optional<QString> fromCodePage(const QByteArray& bytes, const char* codePage) {
    iconv_t cd = iconv_open("UTF-16LE", codePage);
    if (cd == iconv_t(-1))
        return std::nullopt;
    // Two output bytes for each input byte hold one UTF-16 unit apiece, with four to spare. Three
    // ASCII bytes get a buffer of 10, leave 4 unused, and yield (10 - 4) / 2 = 3 characters.
    QByteArray out(bytes.size() * 2 + 4, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (r == size_t(-1))
        return std::nullopt;
    return QString(reinterpret_cast<const QChar*>(out.constData()), qsizetype((out.size() - qsizetype(outLeft)) / 2));
}

// All bytes of the first entry of a ZIP whose path is `name`; none when there is no such entry.
// Without libarchive the document reads as unreadable, and the reason is logged.
std::optional<QByteArray> zipEntry(const QByteArray& zip, const char* name) {
    const auto library = platform::archiveLibrary();
    if (!library) {
        qWarning("%s", qPrintable(library.error().message));
        return std::nullopt;
    }
    const platform::ArchiveFunctions& lib = **library;
    // Frees the reader on every return, including those in the middle of an entry.
    std::unique_ptr<archive, int (*)(archive*)> reader(lib.archive_read_new(), lib.archive_read_free);
    lib.archive_read_support_format_zip(reader.get());
    if (lib.archive_read_open_memory(reader.get(), zip.constData(), size_t(zip.size())) != ARCHIVE_OK)
        return std::nullopt;
    archive_entry* entry = nullptr;
    while (lib.archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
        if (qstrcmp(lib.archive_entry_pathname(entry), name) != 0)
            continue;
        QByteArray data;
        char buffer[65536];
        for (;;) {
            const la_ssize_t n = lib.archive_read_data(reader.get(), buffer, sizeof buffer);
            if (n < 0)
                return std::nullopt;
            if (n == 0)
                break;
            data.append(buffer, qsizetype(n));
            // The limit is applied again to the unpacked data, since a small archive can expand to
            // a very large entry. It is checked after each block, so at most one buffer is read
            // beyond it.
            if (data.size() > documentFileLimit)
                return std::nullopt;
        }
        return data;
    }
    return std::nullopt;
}

// The PDF module, opened at the first PDF (platform/libraries/ProgramModule.h); why it is not linked is
// in its header. Without it the PDF reads as unreadable, and the reason is logged.
PdfTextFunction* pdfModule() {
    const auto found = platform::ProgramModule::symbol(TALVORN_TELEPROMPTER_PDF_MODULE, pdfTextSymbol,
                                                       QStringLiteral("Reading PDF scripts"));
    if (!found) {
        qWarning("%s", qPrintable(found.error().message));
        return nullptr;
    }
    // The symbol comes back untyped, so the function in the module must keep exactly the signature
    // of PdfTextFunction.
    return reinterpret_cast<PdfTextFunction*>(*found);
}

// The flag tells a PDF that could not be read from one that was read and holds no text; read()
// reports the second as empty.
QString pdfText(const QByteArray& bytes, bool& ok) {
    ok = false;
    PdfTextFunction* read = pdfModule();
    QString text;
    if (!read || !read(bytes, text))
        return {};
    ok = true;
    return text;
}

// The bytes are taken as UTF-8. QTextDocument resolves tags and entities, and its plain text puts
// each block on a line of its own.
Result htmlText(const QByteArray& bytes) {
    QTextDocument document;
    document.setHtml(QString::fromUtf8(bytes));
    return document.toPlainText();
}

// Used when the extension says nothing, so the decision rests on how the content begins.
Result sniffed(const QByteArray& bytes) {
    if (bytes.startsWith("{\\rtf"))
        return rtfText(bytes);
    if (bytes.startsWith("%PDF")) {
        bool ok = false;
        QString text = pdfText(bytes, ok);
        return ok ? Result(text) : std::unexpected(Failure::unreadable);
    }
    // DOCX and ODT are both ZIP archives with the same first bytes. DOCX is tried first; an
    // archive without its main part fails there and is then tried as ODT.
    if (bytes.startsWith("PK")) {
        if (auto docx = docxText(bytes))
            return docx;
        return odtText(bytes);
    }
    // Only the first 4096 bytes are searched, in a lower-case copy, so upper-case tags match as
    // well.
    const QByteArray head = bytes.left(4096).toLower();
    if (head.contains("<html") || head.contains("<!doctype html"))
        return htmlText(bytes);
    return std::unexpected(Failure::unreadable);
}

} // namespace

QString description(Failure failure) {
    switch (failure) {
    case Failure::unreadable: return QStringLiteral("TALVORN couldn't read text from this file.");
    case Failure::empty: return QStringLiteral("This file has no text in it.");
    // The number is part of the sentence and does not follow TeleprompterScript::textLimit, so the
    // two have to be changed together.
    case Failure::tooLong: return QStringLiteral("This file is longer than a script can be (200,000 characters).");
    }
    return {};
}

// The order of the steps matters. CR LF is replaced before a lone CR, or each line end would
// become two. No-break spaces become plain ones before trailing spaces are removed, and that
// happens before blank lines are counted, so lines holding only spaces count as blank. Thus "a", a
// line with one space, an empty line and "b" end up as "a" and "b" with one empty line between.
QString cleaned(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    static const QRegularExpression trailing(QStringLiteral("[ \\t]+\\n"));
    static const QRegularExpression blank(QStringLiteral("\\n{3,}"));
    text.replace(trailing, QStringLiteral("\n"));
    text.replace(blank, QStringLiteral("\n\n"));
    return text.trimmed();
}

// UTF-8 is tried first because text in another encoding seldom passes as valid UTF-8. A lone byte
// E8 before a plain letter is an error there and reads as "č" in Windows-1250.
Result plainText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    if (auto fallback = fromCodePage(bytes, "WINDOWS-1250"))
        return *fallback;
    return std::unexpected(Failure::unreadable);
}

Result docxText(const QByteArray& bytes) {
    const std::optional<QByteArray> xml = zipEntry(bytes, "word/document.xml");
    if (!xml)
        return std::unexpected(Failure::unreadable);
    QXmlStreamReader reader(*xml);
    QString text;
    bool inText = false;
    // Elements are matched by local name, whatever their prefix. Characters count only inside "t",
    // which leaves out the file's indentation and deleted text, whose element has another name.
    // Two runs "Hel" and "lo" in one paragraph give "Hello" and a line end.
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = reader.name();
            if (name == u"t")
                inText = true;
            else if (name == u"tab")
                text += QLatin1Char('\t');
            else if (name == u"br" || name == u"cr")
                text += QLatin1Char('\n');
            break;
        }
        case QXmlStreamReader::EndElement:
            if (reader.name() == u"t")
                inText = false;
            else if (reader.name() == u"p")
                text += QLatin1Char('\n');
            break;
        case QXmlStreamReader::Characters:
            if (inText)
                text += reader.text();
            break;
        default: break;
        }
    }
    // Broken XML also ends the loop, so without this check a text cut off at the error would pass
    // for the whole.
    if (reader.hasError())
        return std::unexpected(Failure::unreadable);
    return text;
}

Result odtText(const QByteArray& bytes) {
    const std::optional<QByteArray> xml = zipEntry(bytes, "content.xml");
    if (!xml)
        return std::unexpected(Failure::unreadable);
    QXmlStreamReader reader(*xml);
    QString text;
    // Both counters are depths, raised at a start tag and lowered at the matching end tag, so
    // nested elements close in the right order. Characters are taken only inside the body and
    // outside comments and note marks.
    int inBody = 0;
    int skipping = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = reader.name();
            // The namespace is checked because only the office element of this name encloses the
            // document's body.
            if (name == u"text" && reader.namespaceUri().contains(u"office"))
                ++inBody;
            else if (name == u"annotation" || name == u"note-citation")
                ++skipping;
            else if (name == u"s")
                text += QString(std::clamp(reader.attributes().value(QLatin1String("text:c")).toInt(), 1, 1000), QLatin1Char(' '));
            else if (name == u"tab")
                text += QLatin1Char('\t');
            else if (name == u"line-break")
                text += QLatin1Char('\n');
            break;
        }
        case QXmlStreamReader::EndElement: {
            const QStringView name = reader.name();
            if (name == u"text" && reader.namespaceUri().contains(u"office"))
                --inBody;
            else if (name == u"annotation" || name == u"note-citation")
                --skipping;
            else if ((name == u"p" || name == u"h") && inBody > 0 && skipping == 0)
                text += QLatin1Char('\n');
            break;
        }
        case QXmlStreamReader::Characters:
            if (inBody > 0 && skipping == 0)
                text += reader.text();
            break;
        default: break;
        }
    }
    if (reader.hasError())
        return std::unexpected(Failure::unreadable);
    return text;
}

// Reads the bytes once from left to right, keeping a stack of groups. Plain and hex-coded bytes
// gather in pending until something else comes, while control words add to the text directly or
// change the state of the current group.
Result rtfText(const QByteArray& bytes) {
    if (!bytes.startsWith("{\\rtf"))
        return std::unexpected(Failure::unreadable);
    // Groups whose text is not the document's own: tables, pictures, fields' instructions, metadata.
    static const QList<QByteArray> skipped{"fonttbl", "colortbl", "stylesheet", "info", "pict", "header",
                                           "footer", "headerl", "headerr", "footerl", "footerr", "object",
                                           "fldinst", "listtable", "listoverridetable", "themedata",
                                           "datastore", "xmlnstbl", "generator", "rsidtbl", "latentstyles"};
    // A new group starts as a copy of the one around it, and closing it brings back the outer
    // values. Text nested inside a skipped group is therefore skipped too.
    struct Group {
        bool skip = false;
        int unicodeSkip = 1;
    };
    QList<Group> groups{Group{}};
    QString text;
    QByteArray pending; // \'hh bytes, decoded together so multi-byte code pages keep their characters
    QByteArray codePage = "WINDOWS-1252";
    // How many fallback characters are still to be passed over after a Unicode escape.
    int toSkip = 0;
    // Has to run before a group opens or closes, so that the bytes are judged by the skip flag of
    // the group they stood in. Bytes the code page cannot convert are read as Latin-1 and not
    // lost.
    const auto flush = [&] {
        if (pending.isEmpty())
            return;
        if (!groups.last().skip)
            text += fromCodePage(pending, codePage.constData()).value_or(QString::fromLatin1(pending));
        pending.clear();
    };
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes.at(i);
        if (c == '{') {
            flush();
            // Limits how far nested braces can make the stack grow.
            if (groups.size() > 1000)
                return std::unexpected(Failure::unreadable);
            groups.append(groups.last());
            continue;
        }
        if (c == '}') {
            flush();
            // The bottom group stays even when there are too many closing braces, so groups.last()
            // has an element to return.
            if (groups.size() > 1)
                groups.removeLast();
            continue;
        }
        if (c == '\\' && i + 1 < n) {
            const char d = bytes.at(i + 1);
            if (d == '\'' && i + 3 < n) {
                bool ok = false;
                // Two hex digits make one byte: e9 gives 233, which is "é" in Windows-1252. Digits
                // that do not parse are passed over.
                const int value = bytes.mid(i + 2, 2).toInt(&ok, 16);
                i += 3;
                if (!ok)
                    continue;
                if (toSkip > 0) {
                    --toSkip;
                    continue;
                }
                pending.append(char(value));
                continue;
            }
            // The escapes below may add to the text directly, so the bytes before them have to be
            // written first to keep the order.
            flush();
            if (d == '\\' || d == '{' || d == '}') {
                ++i;
                if (toSkip > 0)
                    --toSkip;
                else if (!groups.last().skip)
                    text += QLatin1Char(d);
                continue;
            }
            if (d == '*') {
                ++i;
                // The mark stands before a destination that a reader may ignore if it does not
                // know it; here each such group is left out to its closing brace.
                groups.last().skip = true;
                continue;
            }
            if (d == '~' || d == '_' || d == '-') {
                ++i;
                if (!groups.last().skip)
                    text += d == '~' ? QChar(0x00A0) : d == '_' ? QChar(0x2011) : QChar();
                // An optional hyphen was added above as a null character and is taken off here, so
                // it leaves nothing in the text.
                if (text.endsWith(QChar()))
                    text.chop(1);
                continue;
            }
            // A backslash at the end of a line means a paragraph break, unlike a bare line end.
            if (d == '\n' || d == '\r') {
                ++i;
                if (!groups.last().skip)
                    text += QLatin1Char('\n');
                continue;
            }
            // A control word: letters, an optional signed number, one optional space.
            qsizetype j = i + 1;
            while (j < n && std::isalpha(static_cast<unsigned char>(bytes.at(j))))
                ++j;
            const QByteArray word = bytes.mid(i + 1, j - i - 1);
            qsizetype k = j;
            if (k < n && bytes.at(k) == '-')
                ++k;
            // The length bound keeps a long run of digits from being taken as one number. A value
            // too large for int leaves hasNumber false, so words that need a number ignore it.
            while (k < n && k - j < 11 && std::isdigit(static_cast<unsigned char>(bytes.at(k))))
                ++k;
            bool hasNumber = false;
            const int number = bytes.mid(j, k - j).toInt(&hasNumber);
            if (k < n && bytes.at(k) == ' ')
                ++k;
            // The loop's own increment then lands on the first byte after the control word and its
            // one space.
            i = k - 1;
            if (word.isEmpty())
                continue;
            // A control word counts as one fallback character. A paragraph break is let through,
            // so a faulty count does not join two paragraphs.
            if (toSkip > 0 && word != "par") {
                --toSkip;
                continue;
            }
            Group& group = groups.last();
            if (skipped.contains(word)) {
                // The flag is set on the group that the word stands in and ends with it.
                group.skip = true;
            } else if (word == "ansicpg" && hasNumber && number > 0) {
                // A declared 1250 becomes "CP1250", the name given to iconv, and holds for the
                // bytes decoded from here on.
                codePage = "CP" + QByteArray::number(number);
            } else if (word == "uc" && hasNumber) {
                group.unicodeSkip = std::clamp(number, 0, 10);
            } else if (word == "u" && hasNumber) {
                if (!group.skip) {
                    // RTF writes the number as a signed 16-bit value, so codes above 32767 appear
                    // negative: -4000 stands for 61536.
                    const char32_t code = char32_t(number < 0 ? number + 65536 : number);
                    text += QString::fromUcs4(&code, 1);
                }
                // After the character comes a substitute for older readers. With the default count
                // of 1, code 353 followed by "?" gives "š" and the question mark is dropped.
                toSkip = group.unicodeSkip;
            } else if (!group.skip) {
                // Cells end in a tab and rows in a line end, so a table comes out as tab-separated
                // lines.
                if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row")
                    text += QLatin1Char('\n');
                else if (word == "tab" || word == "cell")
                    text += QLatin1Char('\t');
                else if (word == "emdash")
                    text += QChar(0x2014);
                else if (word == "endash")
                    text += QChar(0x2013);
                else if (word == "lquote")
                    text += QChar(0x2018);
                else if (word == "rquote")
                    text += QChar(0x2019);
                else if (word == "ldblquote")
                    text += QChar(0x201C);
                else if (word == "rdblquote")
                    text += QChar(0x201D);
                else if (word == "bullet")
                    text += QChar(0x2022);
            }
            continue;
        }
        // Bare line ends only lay out the RTF source and are not part of the text.
        if (c == '\r' || c == '\n')
            continue;
        if (toSkip > 0) {
            --toSkip;
            continue;
        }
        // Plain bytes are gathered with the hex-coded ones because the second byte of a multi-byte
        // character may be an ordinary ASCII one.
        if (!groups.last().skip)
            pending.append(c);
    }
    // Writes out bytes still waiting when the file ends without a closing brace.
    flush();
    return text;
}

std::expected<QString, Failure> read(const QString& path) {
    const QFileInfo info(path);
    const QString extension = info.suffix().toLower();
    Result text = std::unexpected(Failure::unreadable);
    // An RTFD document is a directory with its text in TXT.rtf. A directory with another extension
    // fails in readFile, which accepts only regular files.
    if (extension == u"rtfd" && info.isDir()) {
        auto bytes = readFile(info.filePath() + QStringLiteral("/TXT.rtf"), documentFileLimit);
        if (!bytes)
            return std::unexpected(bytes.error());
        text = rtfText(*bytes);
    } else if (extension.isEmpty() || extension == u"txt" || extension == u"md" || extension == u"markdown" ||
               extension == u"text") {
        // Plain text has a size limit of its own, apart from that of formats that carry markup,
        // fonts or pictures.
        auto bytes = readFile(path, textFileLimit);
        if (!bytes)
            return std::unexpected(bytes.error());
        text = plainText(*bytes);
    } else {
        auto bytes = readFile(path, documentFileLimit);
        if (!bytes)
            return std::unexpected(bytes.error());
        // A known extension decides alone: a file named .rtf without the RTF header is unreadable
        // and is not tried as another format.
        if (extension == u"pdf") {
            bool ok = false;
            QString pdf = pdfText(*bytes, ok);
            text = ok ? Result(pdf) : std::unexpected(Failure::unreadable);
        } else if (extension == u"rtf") {
            text = rtfText(*bytes);
        } else if (extension == u"docx") {
            text = docxText(*bytes);
        } else if (extension == u"odt") {
            text = odtText(*bytes);
        } else if (extension == u"html" || extension == u"htm") {
            text = htmlText(*bytes);
        } else if (extension == u"doc") {
            // The old binary Word format has no reader here.
            text = std::unexpected(Failure::unreadable);
        } else {
            text = sniffed(*bytes);
        }
    }
    if (!text)
        return text;
    // Cleaning comes before both checks, so a file of blank lines counts as empty and spaces that
    // are removed do not count towards the length.
    const QString clean = cleaned(*text);
    if (clean.isEmpty())
        return std::unexpected(Failure::empty);
    // The length is counted in characters as the user sees them. Counting to one past the limit is
    // enough to tell a text of exactly the limit, which is accepted, from a longer one.
    if (userPerceivedLength(clean, TeleprompterScript::textLimit + 1) > TeleprompterScript::textLimit)
        return std::unexpected(Failure::tooLong);
    return clean;
}

} // namespace talvorn::TeleprompterImport
