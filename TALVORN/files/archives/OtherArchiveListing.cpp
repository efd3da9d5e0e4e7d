/*
 * Lists and extracts archives through libarchive in two separate passes over the same files. The
 * first pass reads every header, cleans the names, leaves out what can't be extracted and
 * remembers each kept entry by the position of its header. The second opens the archive again,
 * walks the headers in the same order and writes the entries found at those positions. Stamps of
 * the parts, taken before the first pass, tie the two together: they are compared after listing
 * and again before and after extracting, so a replaced file ends in an error. Helpers here also
 * tell archives by file name and gather the parts of a split one.
 */
#include "TALVORN/files/archives/OtherArchiveListing.h"

#include "TALVORN/output/ArchiveEntryPaths.h"
#include "TALVORN/output/ArchiveFileSink.h"
#include "TALVORN/output/ArchiveOutputWriter.h"
#include "TALVORN/output/FileOps.h"
#include "platform/libraries/ArchiveLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <memory>

namespace talvorn {

namespace {

// libarchive is opened on first use (platform/libraries/ArchiveLibrary.h).
// Only reached once a handle is open, which `openArchive` makes only after the library loaded.
const platform::ArchiveFunctions& lib() { return **platform::archiveLibrary(); }

// Blocks of 256 KiB are asked for when libarchive reads the files, for one part and for several
// alike.
constexpr size_t readBlockBytes = 262144;
// The bit of libarchive's format capabilities that says the reader can decrypt entry data. Without
// it, an encrypted entry ends the listing.
constexpr quint64 encryptedDataCapability = 1;

// libarchive turns names into text through LC_CTYPE: under a non-UTF-8 locale (LANG=C) a 7-Zip name
// outside ASCII comes back as nothing and the entry would vanish as unsafe. The calls run with a
// UTF-8 character type on this thread only, whatever the process's locale.
class Utf8CharacterType final {
public:
    Utf8CharacterType()
    {
        // Nothing is changed when the current character type is already UTF-8; `m_locale` then
        // stays null and the destructor has nothing to undo.
        if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0)
            return;
        m_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        // If the system has no C.UTF-8 locale, `m_locale` is null and the thread keeps the locale
        // it had.
        if (m_locale)
            m_previous = uselocale(m_locale);
    }
    ~Utf8CharacterType()
    {
        // The previous locale goes back first, because a locale must not be freed while the thread
        // still uses it.
        if (m_locale) {
            uselocale(m_previous);
            freelocale(m_locale);
        }
    }
    // A copy would hold the same locale and free it a second time.
    Utf8CharacterType(const Utf8CharacterType&) = delete;
    Utf8CharacterType& operator=(const Utf8CharacterType&) = delete;

private:
    locale_t m_locale = nullptr;
    locale_t m_previous = nullptr;
};

struct ArchiveFree {
    void operator()(struct archive* handle) const { lib().archive_read_free(handle); }
};
using Handle = std::unique_ptr<struct archive, ArchiveFree>;

// The text belongs to the handle and may be null, so it is copied into a QString while the handle
// is still open.
QString reasonOf(struct archive* handle)
{
    const char* text = lib().archive_error_string(handle);
    return text ? QString::fromUtf8(text) : QStringLiteral("unknown error");
}

// Returns a handle positioned before the first header. On failure the handle frees itself on the
// way out, after its error text has been read.
std::expected<Handle, OtherArchiveError> openArchive(const QStringList& paths, const std::optional<QString>& password,
                                                     bool raw)
{
    // Has to come first: `lib()` dereferences the loaded library without checking it.
    if (const auto loaded = platform::archiveLibrary(); !loaded)
        return std::unexpected(OtherArchiveError::unreadable(loaded.error().message));
    Handle handle(lib().archive_read_new());
    if (!handle)
        return std::unexpected(OtherArchiveError::unreadable(QStringLiteral("out of memory")));
    lib().archive_read_support_filter_all(handle.get());
    // The raw format treats any stream as one nameless entry, and libarchive's "all formats"
    // doesn't include it, so a plain compressed file opens only when the caller asks for raw.
    if (raw)
        lib().archive_read_support_format_raw(handle.get());
    else
        lib().archive_read_support_format_all(handle.get());
    // An empty password counts as none here, as it does in `classify`, so the user is asked for
    // one rather than told that it is wrong.
    if (password && !password->isEmpty())
        lib().archive_read_add_passphrase(handle.get(), password->toUtf8().constData());
    // Owns the encoded names. The pointers collected below point into these arrays, so the list
    // must outlive the open call and not change after they are taken.
    QList<QByteArray> encoded;
    for (const QString& path : paths)
        encoded.append(QFile::encodeName(path));
    int result = ARCHIVE_FATAL;
    if (encoded.size() == 1) {
        result = lib().archive_read_open_filename(handle.get(), encoded.first().constData(), readBlockBytes);
    } else {
        std::vector<const char*> names;
        for (const QByteArray& name : encoded)
            names.push_back(name.constData());
        // libarchive finds the end of the list by this null pointer, not by a count.
        names.push_back(nullptr);
        result = lib().archive_read_open_filenames(handle.get(), names.data(), readBlockBytes);
    }
    if (result != ARCHIVE_OK)
        return std::unexpected(OtherArchiveError::unreadable(reasonOf(handle.get())));
    return handle;
}

// Gives the short name used in messages and progress. libarchive settles the format only while
// reading a header, so the answer is useful after the first one.
QString formatName(struct archive* handle)
{
    const char* name = lib().archive_format_name(handle);
    if (!name)
        return QStringLiteral("archive");
    // libarchive's names ("RAR5", "ZIP 2.0 (deflation)", "GNU tar format", ...) by a word in them, the
    // first that matches: 7-Zip before the plain ZIP it also names.
    struct Shown {
        const char* word;
        bool atStart;
        const char* name;
    };
    // Order decides: "GNU tar format" contains both "tar" and "gnu" and stops at "tar", while
    // "RAR5" is found because the lowered name starts with "rar".
    static constexpr Shown shown[] = {
        {"rar", true, "RAR"},    {"7-zip", false, "7-Zip"}, {"iso9660", false, "ISO"}, {"zip", false, "ZIP"},
        {"tar", false, "tar"},   {"gnu", false, "tar"},     {"posix", false, "tar"},   {"ustar", false, "tar"},
        {"cab", false, "CAB"},   {"lha", false, "LHA"},     {"raw", false, "compressed file"},
    };
    const QString original = QString::fromUtf8(name);
    const QString lower = original.toLower();
    for (const Shown& format : shown) {
        const QLatin1String word(format.word);
        if (format.atStart ? lower.startsWith(word) : lower.contains(word))
            return QString::fromLatin1(format.name);
    }
    // A format without a word in the table keeps libarchive's own name, in its own case.
    return original;
}

// Works from the wording of libarchive's last error, lowered, so it must run before another call
// on the handle replaces that text. The password decides between asking for one and calling it
// wrong.
OtherArchiveError classify(struct archive* handle, const std::optional<QString>& password, const QString& format)
{
    const QString reason = reasonOf(handle);
    const QString lower = reason.toLower();
    if (lower.contains(QLatin1String("passphrase")) || lower.contains(QLatin1String("password"))
        || lower.contains(QLatin1String("decrypt"))) {
        // Tested before the password, since a message such as "decryption is unsupported" would
        // otherwise ask for a password that can't help.
        if (lower.contains(QLatin1String("not supported")) || lower.contains(QLatin1String("unsupported")))
            return OtherArchiveError::unsupportedEncryption(format);
        return password && !password->isEmpty() ? OtherArchiveError::wrongPassword() : OtherArchiveError::needsPassword();
    }
    // Reached when the message speaks of encryption but holds none of the words above, so a
    // password isn't asked for.
    if (lower.contains(QLatin1String("encrypt")))
        return OtherArchiveError::unsupportedEncryption(format);
    return OtherArchiveError::unreadable(reason);
}

// A raw stream has no entry name, so the file's own name loses its last suffix: "notes.txt.gz"
// gives "notes.txt". A leading dot isn't a suffix, so ".gz" stays ".gz".
QString rawEntryName(const QString& firstPath)
{
    const QString base = QFileInfo(firstPath).fileName();
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? base.left(dot) : base;
    return stem.isEmpty() ? QStringLiteral("Extracted") : stem;
}

// Prefers libarchive's UTF-8 form and decodes the stored bytes only when there is none. With
// neither, the empty name is refused by `sanitizedOtherArchivePath`.
QString entryName(struct archive_entry* entry, bool raw, const QString& firstPath)
{
    if (raw)
        return rawEntryName(firstPath);
    if (const char* utf8 = lib().archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    if (const char* bytes = lib().archive_entry_pathname(entry))
        return decodeArchivePathBytes(QByteArray(bytes));
    return {};
}

// Two paths with the same key are treated as one place on disk: "Docs/A.txt" and "docs/a.txt"
// match, and so do a composed and a decomposed accent.
QString foldedKey(const QString& path)
{
    return path.toCaseFolded().normalized(QString::NormalizationForm_C);
}

// Meant for counts that aren't negative: a sum past the largest qint64 stays there, so comparisons
// with a limit still come out as too large.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<qint64>::max() : sum;
}

// Decodes strictly: the stop callback turns the first byte that doesn't fit the encoding into an
// error, and the result is then nothing instead of text with substitutes.
std::optional<QString> icuDecode(const char* encoding, const QByteArray& bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(encoding, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // Two UTF-16 units per byte and two spare give the converter room; the string is cut to the
    // length it reports.
    QString out(bytes.size() * 2 + 2, Qt::Uninitialized);
    const int32_t length = ucnv_toUChars(converter, reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                                         bytes.constData(), int32_t(bytes.size()), &status);
    // Closed before the status is looked at, so both outcomes release the converter.
    ucnv_close(converter);
    if (U_FAILURE(status))
        return std::nullopt;
    out.truncate(length);
    return out;
}

} // namespace

// Tries strict UTF-8, then the detector's guesses, then code page 437, and takes the first that
// decodes without error. Listing and extracting must decode a name alike, since `extract` compares
// the cleaned result with the listed path.
QString decodeArchivePathBytes(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString strict = utf8.decode(bytes);
    if (!utf8.hasError())
        return strict;
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector* detector = ucsdet_open(&status);
    if (U_SUCCESS(status)) {
        ucsdet_setText(detector, bytes.constData(), int32_t(bytes.size()), &status);
        int32_t found = 0;
        const UCharsetMatch** matches = ucsdet_detectAll(detector, &found, &status);
        static const char* const suggested[] = {"windows-1250", "Shift_JIS", "windows-1252", "ISO-8859-2", "windows-1251"};
        // The detector's order, best match first, decides which encoding wins. The list above only
        // says which of its answers are accepted, and one that fails to decode gives way to the
        // next.
        for (int32_t i = 0; U_SUCCESS(status) && i < found; ++i) {
            UErrorCode nameStatus = U_ZERO_ERROR;
            const char* name = ucsdet_getName(matches[i], &nameStatus);
            for (const char* candidate : suggested) {
                if (name && std::strcmp(name, candidate) == 0) {
                    if (auto decoded = icuDecode(candidate, bytes)) {
                        ucsdet_close(detector);
                        return *decoded;
                    }
                }
            }
        }
        ucsdet_close(detector);
    }
    if (auto dos = icuDecode("ibm-437", bytes))
        return *dos;
    // Last resort: bytes that aren't valid UTF-8 become replacement characters, so the caller
    // still gets a name.
    return QString::fromUtf8(bytes);
}

// Turns an archive's name into a relative path with "/" between its parts, or nothing when the
// entry must be left out. A leading slash and doubled slashes vanish with the empty parts:
// "/docs\.\a:b. " becomes "docs/a-b". Both passes call it, so a change here changes what
// extraction compares as well.
std::optional<QString> sanitizedOtherArchivePath(const QString& name, bool directory)
{
    QString slashed = name;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList kept;
    for (const QString& component : slashed.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (component == QLatin1String("."))
            continue;
        // One such part refuses the whole entry. Dropping just ".." would turn "a/../b" into
        // "a/b", a place the archive never named.
        if (component == QLatin1String("..") || component == QLatin1String("__MACOSX")
            || component.startsWith(QLatin1String("._")) || component == QLatin1String(".DS_Store"))
            return std::nullopt;
        // Each control or format character becomes "_" (as containsControlCharacters tells them), read
        // in place: a string made for every character cost a tenth of a tar extraction.
        QString cleaned;
        cleaned.reserve(component.size());
        for (const char32_t scalar : QStringView(component).toUcs4()) {
            const QChar::Category category = QChar::category(scalar);
            if (category == QChar::Other_Control || category == QChar::Other_Format) {
                cleaned += QLatin1Char('_');
            } else if (QChar::requiresSurrogates(scalar)) {
                // `toUcs4` joined the pair into one scalar, so it is split again into the two
                // units a QString stores.
                cleaned += QChar(QChar::highSurrogate(scalar));
                cleaned += QChar(QChar::lowSurrogate(scalar));
            } else {
                cleaned += QChar(scalar);
            }
        }
        cleaned.replace(QLatin1Char(':'), QLatin1Char('-'));
        // Runs after the replacements and may eat the whole name: "..." isn't "..", passes the
        // test above, ends up empty and becomes "_".
        while (cleaned.endsWith(QLatin1Char('.')) || cleaned.endsWith(QLatin1Char(' ')))
            cleaned.chop(1);
        if (cleaned.isEmpty())
            cleaned = QStringLiteral("_");
        // Keeps each part within 255 bytes of UTF-8, counted in bytes since one character can take
        // up to four. A surrogate pair goes as a whole, because half of one is not valid text.
        while (cleaned.toUtf8().size() >= 256)
            cleaned.chop(cleaned.size() >= 2 && cleaned.at(cleaned.size() - 1).isLowSurrogate() ? 2 : 1);
        kept.append(cleaned);
    }
    if (kept.isEmpty() || kept.size() > ArchiveEntryPathLimits::components)
        return std::nullopt;
    const QString joined = kept.join(QLatin1Char('/'));
    // The limit on the whole path is in bytes too, and the shared check has the last word, so a
    // path returned here has also passed the rules of the output side.
    if (joined.toUtf8().size() > ArchiveEntryPathLimits::pathBytes || !sanitizedArchiveEntryPath(joined, directory))
        return std::nullopt;
    return joined;
}

// Looks at the last suffix alone, in any case, so "a.tar.gz" counts as well as "a.gz".
bool isCompressedFileName(const QString& path)
{
    static const QSet<QString> compressed{"gz", "bz2", "xz", "lzma", "zst", "lz4", "lz", "z"};
    return compressed.contains(QFileInfo(path).suffix().toLower());
}

// Goes by the name and doesn't open the file. Suffixes of split archives aren't in the set; the
// pattern below finds them, such as ".r00" or ".001".
bool isOtherArchiveFile(const QString& path)
{
    static const QSet<QString> extensions{"rar", "7z", "iso", "tar", "tgz", "tbz", "tbz2", "txz", "tzst", "tlz", "gz",
                                          "bz2", "xz", "lzma", "zst", "lz4", "lz", "z", "cab", "lha", "lzh", "cpio",
                                          "xar", "zip", "jar", "zipx", "cbz", "cbr", "cb7", "cbt", "warc"};
    if (extensions.contains(QFileInfo(path).suffix().toLower()))
        return true;
    static const QRegularExpression numbered(QStringLiteral("\\.(r\\d{2}|\\d{3})$"));
    return numbered.match(QFileInfo(path).fileName().toLower()).hasMatch();
}

// Returns the parts in reading order, whichever of them was chosen, and just the given path when
// no set is found. `openArchive` hands the list to libarchive as one archive, so the order
// matters.
QStringList otherArchiveParts(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = info.path();
    const QString name = info.fileName();
    const QStringList siblings = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    auto siblingParts = [&](const QString& base, const QString& pattern) {
        // The base is escaped because a file name may hold characters such as "(" or "+" that mean
        // something in a pattern. The pattern's first group must be the part's number.
        const QRegularExpression expression(QLatin1Char('^') + QRegularExpression::escape(base) + pattern
                                                + QLatin1Char('$'),
                                            QRegularExpression::CaseInsensitiveOption);
        QList<QPair<qint64, QString>> parts;
        for (const QString& sibling : siblings) {
            const auto match = expression.match(sibling);
            bool ok = false;
            const qint64 number = match.hasMatch() ? match.captured(1).toLongLong(&ok) : 0;
            if (ok)
                parts.append({number, sibling});
        }
        // Sorted by number, not by text, so "a.part2.rar" comes before "a.part10.rar".
        std::stable_sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList result;
        for (const auto& part : parts)
            result.append(folder + QLatin1Char('/') + part.second);
        return result;
    };
    static const QRegularExpression partRar(QStringLiteral("\\.part(\\d+)\\.rar$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression threeDigits(QStringLiteral("\\.(\\d{3})$"));
    static const QRegularExpression oldRar(QStringLiteral("\\.r\\d{2}$"));
    if (const auto match = partRar.match(name); match.hasMatch()) {
        const QStringList parts = siblingParts(name.left(match.capturedStart()), QStringLiteral("\\.part(\\d+)\\.rar"));
        // A single match is no set, so the path is returned as it was given.
        return parts.size() >= 2 ? parts : QStringList{path};
    }
    if (const auto match = threeDigits.match(name); match.hasMatch()) {
        const QStringList parts = siblingParts(name.left(match.capturedStart()), QStringLiteral("\\.(\\d{3})"));
        return parts.size() >= 2 ? parts : QStringList{path};
    }
    // The older naming starts with "a.rar" and goes on with "a.r00" and "a.r01". Files named
    // ".partN.rar" also end in ".rar" and have to be caught above.
    if (name.toLower().endsWith(QLatin1String(".rar")) || oldRar.match(name).hasMatch()) {
        // Both ".rar" and an ending such as ".r00" are four characters long.
        const QString base = name.left(name.size() - 4);
        const QString first = folder + QLatin1Char('/') + base + QStringLiteral(".rar");
        // Without the first volume the rest can't be put in order from its start, so only the
        // given file is returned.
        if (!QFileInfo::exists(first))
            return {path};
        const QStringList parts = siblingParts(base, QStringLiteral("\\.r(\\d{2})"));
        if (parts.size() >= 2)
            return QStringList{first} + parts;
        // A set of two volumes has just one numbered part, which the count above turns away.
        const QString r00 = folder + QLatin1Char('/') + base + QStringLiteral(".r00");
        return QFileInfo::exists(r00) ? QStringList{first, r00} : QStringList{path};
    }
    return {path};
}

std::expected<OtherArchiveListing, ArchiveFailure>
OtherArchiveListing::read(FileOps& ops, const QStringList& paths, const std::optional<QString>& password, bool raw,
                          std::optional<QByteArray> quarantine, const ArchiveCancellation& cancellation)
{
    // Stamped before anything is opened, so a change at any later moment of the listing shows in
    // `verifyParts` at the end.
    QList<ArchiveStamp> stamps;
    for (const QString& path : paths) {
        auto stamp = ArchiveStamp::ofPath(ops, path);
        if (!stamp)
            return std::unexpected(stamp.error());
        if (stamp->directory)
            return std::unexpected(ArchiveError::unsupportedSource(QFileInfo(path).fileName()));
        stamps.append(*stamp);
    }
    // Must outlive every libarchive call below that yields a name.
    Utf8CharacterType characterType;
    auto opened = openArchive(paths, password, raw);
    if (!opened)
        return std::unexpected(opened.error());
    struct archive* handle = opened->get();
    OtherArchiveListing listing;
    // Maps the folded key of each path taken so far to whether it is a folder. Parents that are
    // only implied by a longer path are in it too.
    QHash<QString, bool> seen;
    // Counts every header, left out or not. `extract` counts the same way, so skipping the count
    // for any entry would shift all later ones.
    qint64 ordinal = 0;
    for (;; ++ordinal) {
        if (isCancelled(cancellation))
            return std::unexpected(ArchiveError::cancelled());
        struct archive_entry* entry = nullptr;
        const int result = lib().archive_read_next_header(handle, &entry);
        if (result == ARCHIVE_EOF)
            break;
        // Set before the failure test, so an error in this header can name the format.
        listing.format = formatName(handle);
        // A warning still gives a usable header; only results below it end the listing.
        if (result < ARCHIVE_WARN || !entry)
            return std::unexpected(classify(handle, password, listing.format));
        const bool headerEncrypted = lib().archive_entry_is_encrypted(entry) != 0;
        if (headerEncrypted) {
            listing.encrypted = true;
            if (!(quint64(lib().archive_read_format_capabilities(handle)) & encryptedDataCapability))
                return std::unexpected(OtherArchiveError::unsupportedEncryption(listing.format));
        }
        // Counts an entry the user won't get and moves past its data. The count later tells an
        // archive with nothing usable from one with nothing in it.
        auto leaveOut = [&] {
            ++listing.skipped;
            lib().archive_read_data_skip(handle);
        };
        const auto type = lib().archive_entry_filetype(entry);
        // Links, devices and other special entries are left out; files and folders remain.
        if (type != AE_IFREG && type != AE_IFDIR) {
            leaveOut();
            continue;
        }
        const bool directory = type == AE_IFDIR;
        const QString name = entryName(entry, raw, paths.first());
        if (directory) {
            const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            // The archive's own root, such as "./", isn't an entry to extract and isn't counted as
            // left out. An empty name or "/" has no parts and passes the test as well.
            if (std::all_of(parts.cbegin(), parts.cend(), [](const QString& p) { return p == QLatin1String("."); })) {
                lib().archive_read_data_skip(handle);
                continue;
            }
        }
        const auto path = sanitizedOtherArchivePath(name, directory);
        if (!path) {
            leaveOut();
            continue;
        }
        const QString key = foldedKey(*path);
        if (const auto known = seen.constFind(key); known != seen.constEnd()) {
            // The first entry at a path wins. A folder named again, or named after a file inside
            // it, loses nothing and isn't counted; any other clash is.
            if (directory && *known)
                lib().archive_read_data_skip(handle);
            else
                leaveOut();
            continue;
        }
        const QStringList pieces = key.split(QLatin1Char('/'));
        QString prefix;
        bool belowFile = false;
        QStringList prefixes;
        // Collects the parents, so "a/b/c" gives "a" and "a/b". If one of them was listed as a
        // file, this entry would need a folder where that file stands.
        for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
            prefix = i == 0 ? pieces.at(0) : prefix + QLatin1Char('/') + pieces.at(i);
            prefixes.append(prefix);
            if (const auto known = seen.constFind(prefix); known != seen.constEnd() && !*known)
                belowFile = true;
        }
        if (belowFile) {
            leaveOut();
            continue;
        }
        seen.insert(key, directory);
        // Recording the parents as folders makes a later file named "a" clash once "a/b" has been
        // listed.
        for (const QString& p : prefixes)
            seen.insert(p, true);
        const bool sizeDeclared = !directory && lib().archive_entry_size_is_set(entry) != 0;
        // Without a declared size this is 0, which means unknown and not empty; `sizeDeclared`
        // tells the two apart.
        const qint64 size = sizeDeclared ? std::max<qint64>(0, lib().archive_entry_size(entry)) : 0;
        listing.entries.append(OtherArchiveEntry{*path, directory, size, sizeDeclared, headerEncrypted, ordinal});
        if (listing.entries.size() > entryLimit)
            return std::unexpected(OtherArchiveError::tooMany());
        if (lib().archive_read_data_skip(handle) < ARCHIVE_WARN)
            return std::unexpected(classify(handle, password, listing.format));
    }
    // Nothing was kept: either all that counted was left out, or the archive had no entries beyond
    // its own root.
    if (listing.entries.isEmpty()) {
        if (listing.skipped > 0)
            return std::unexpected(OtherArchiveError::empty());
        return std::unexpected(OtherArchiveError::unreadable(QStringLiteral("it holds no files")));
    }
    listing.paths = paths;
    listing.name = QFileInfo(paths.first()).fileName();
    listing.raw = raw;
    listing.quarantine = std::move(quarantine);
    listing.partStamps = stamps;
    listing.loadedAt = QDateTime::currentDateTime();
    // A part replaced while it was read would leave a listing of something else.
    if (auto unchanged = listing.verifyParts(ops); !unchanged)
        return std::unexpected(unchanged.error());
    return listing;
}

// A part that can no longer be stamped counts as changed, just like one whose stamp differs.
std::expected<void, ArchiveError> OtherArchiveListing::verifyParts(FileOps& ops) const
{
    if (partStamps.size() != paths.size())
        return std::unexpected(ArchiveError::changed());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const auto stamp = ArchiveStamp::ofPath(ops, paths.at(i));
        if (!stamp || !(*stamp == partStamps.at(i)))
            return std::unexpected(ArchiveError::changed());
    }
    return {};
}

// Names the one top-level item that holds everything, if there is one. "a/x" and "a/y" give "a" as
// a folder, a lone "a.txt" gives a file, and a lone "a/x" still gives a folder. No entries, or two
// roots, give nothing.
std::optional<OtherArchiveListing::SingleRoot> OtherArchiveListing::singleRoot() const
{
    QSet<QString> roots;
    for (const OtherArchiveEntry& entry : entries) {
        const QStringList parts = entry.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        roots.insert(parts.isEmpty() ? QString() : parts.first());
    }
    if (roots.size() != 1 || roots.begin()->isEmpty())
        return std::nullopt;
    bool folder = true;
    if (entries.size() == 1 && !entries.first().directory)
        folder = entries.first().path.contains(QLatin1Char('/'));
    return SingleRoot{*roots.begin(), folder};
}

qint64 OtherArchiveListing::archiveBytes() const
{
    qint64 bytes = 0;
    for (const ArchiveStamp& stamp : partStamps)
        bytes = saturatingAdd(bytes, stamp.size);
    return bytes;
}

// Nothing means no limit: the user has confirmed the expansion, or the product is too big for a
// qint64. An archive of no bytes counts as one byte, so the limit isn't 0. With a ratio of 1,000,
// an archive of 5,000 bytes may expand to 5,000,000.
std::optional<qint64> OtherArchiveListing::expansionLimit() const
{
    if (largeExpansionConfirmed)
        return std::nullopt;
    qint64 limit = 0;
    if (__builtin_mul_overflow(std::max<qint64>(archiveBytes(), 1), expansionRatio, &limit))
        return std::nullopt;
    return limit;
}

qint64 OtherArchiveListing::fileCount() const
{
    return std::count_if(entries.cbegin(), entries.cend(), [](const OtherArchiveEntry& e) { return !e.directory; });
}

namespace {

// Copies one entry's data into the sink. A declared size bounds it; an undeclared one is watched
// against the volume's free space, block by block, so an endless stream ends in `noSpace` with the
// margin still free rather than filling the disk.
std::expected<void, ArchiveFailure> copyEntryData(FileOps& ops, ArchiveFileSink& sink, struct archive* handle,
                                                  const std::optional<QString>& password, const QString& format,
                                                  const OtherArchiveEntry& entry, qint64& total,
                                                  std::optional<qint64> expansionLimit,
                                                  const ArchiveCancellation& cancellation)
{
    // Bytes of this entry written so far. `total` takes them in only when the entry ends, so the
    // run's sum in between is `total` plus `position`.
    qint64 position = 0;
    // Asked before each write, with the size of the piece about to be written, so a refused piece
    // never reaches the disk.
    auto admit = [&](qint64 more) -> std::expected<void, ArchiveFailure> {
        const qint64 after = saturatingAdd(position, more);
        if (expansionLimit && saturatingAdd(total, after) > *expansionLimit)
            return std::unexpected(OtherArchiveError::largeExpansion(*expansionLimit));
        if (entry.sizeDeclared) {
            if (after > entry.size)
                return std::unexpected(ArchiveError::corruptEntry(entry.path));
            return {};
        }
        // With a margin of 500, 600 free and a piece of 150, 450 would remain and the copy stops.
        // If the free space can't be read, the copy goes on without this test.
        const auto available = ops.availableBytes(sink.fd());
        // What this run wrote goes when it cleans up, so the room named is the room the user has then.
        if (available && *available - more < otherArchiveFreeSpaceMargin)
            return std::unexpected(OtherArchiveError::noSpace(saturatingAdd(total, after), otherArchiveFreeSpaceMargin,
                                                              saturatingAdd(*available, saturatingAdd(total, position)), true));
        return {};
    };
    for (;;) {
        const void* buffer = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int result = lib().archive_read_data_block(handle, &buffer, &size, &offset);
        if (result == ARCHIVE_EOF) {
            // More than the declared size was stopped in `admit`; here an entry that ends short of
            // it is refused.
            if (entry.sizeDeclared && position != entry.size)
                return std::unexpected(ArchiveError::corruptEntry(entry.path));
            total = saturatingAdd(total, position);
            return {};
        }
        if (result < ARCHIVE_WARN)
            return std::unexpected(classify(handle, password, format));
        // A warning on the data is a failed check, such as a bad checksum: what was read is not the
        // entry. An old-style encrypted ZIP lets a wrong password through its one-byte check about once
        // in 256 tries and then fails only here, so for an encrypted entry it is the wrong password.
        if (result == ARCHIVE_WARN) {
            if (entry.encrypted && password && !password->isEmpty())
                return std::unexpected(OtherArchiveError::wrongPassword());
            return std::unexpected(ArchiveError::corruptEntry(entry.path));
        }
        // A sparse file leaves out its holes, and the next block's offset shows the gap: after 4
        // bytes, an offset of 10 means six zeros. They pass through `admit` like other data, since
        // a hole takes a size of its own in the output.
        if (offset > position) {
            const QByteArray zeros(std::min<qint64>(offset - position, archiveBlockBytes), '\0');
            while (offset > position) {
                const qint64 piece = std::min<qint64>(offset - position, zeros.size());
                if (auto admitted = admit(piece); !admitted)
                    return admitted;
                if (auto written = sink.write(zeros.constData(), piece); !written)
                    return std::unexpected(written.error());
                position += piece;
            }
        }
        qint64 done = 0;
        // Cut into pieces so that the limits are tested at least once per `archiveBlockBytes`,
        // however large a block libarchive returns.
        while (buffer && qint64(size) > done) {
            const qint64 piece = std::min<qint64>(qint64(size) - done, archiveBlockBytes);
            if (auto admitted = admit(piece); !admitted)
                return admitted;
            if (auto written = sink.write(static_cast<const char*>(buffer) + done, piece); !written)
                return std::unexpected(written.error());
            position += piece;
            done += piece;
        }
        if (isCancelled(cancellation))
            return std::unexpected(ArchiveError::cancelled());
    }
}

} // namespace

// Writes the listed entries through `writer` and returns the number of file bytes. After an error,
// entries finished earlier have already been handed to the writer; nothing here takes them back.
std::expected<qint64, ArchiveFailure>
OtherArchiveListing::extract(FileOps& ops, const std::optional<QString>& password, ArchiveOutputWriter& writer,
                             const std::optional<QString>& stripPrefix, const std::optional<QString>& singleFileName,
                             const ArchiveProgressHandler& progress, const ArchiveCancellation& cancellation) const
{
    if (auto unchanged = verifyParts(ops); !unchanged)
        return std::unexpected(unchanged.error());
    Utf8CharacterType characterType;
    auto opened = openArchive(paths, password, raw);
    if (!opened)
        return std::unexpected(opened.error());
    struct archive* handle = opened->get();
    // Points into `entries`, which must not change while this runs.
    QHash<qint64, const OtherArchiveEntry*> byHeader;
    for (const OtherArchiveEntry& entry : entries)
        byHeader.insert(entry.header, &entry);
    const QString phase = QStringLiteral("Extracting ") + format;
    qint64 completed = 0;
    qint64 total = 0;
    for (qint64 ordinal = 0;; ++ordinal) {
        if (isCancelled(cancellation))
            return std::unexpected(ArchiveError::cancelled());
        struct archive_entry* header = nullptr;
        const int result = lib().archive_read_next_header(handle, &header);
        if (result == ARCHIVE_EOF)
            break;
        if (result < ARCHIVE_WARN || !header)
            return std::unexpected(classify(handle, password, format));
        const OtherArchiveEntry* entry = byHeader.value(ordinal);
        // A header that `read` left out, passed over so that the ordinals stay in step.
        if (!entry) {
            lib().archive_read_data_skip(handle);
            continue;
        }
        // The header at this ordinal must still be the listed one: same kind, and a name that cleans
        // to the listed path. Otherwise the archive changed since the preview.
        const auto type = lib().archive_entry_filetype(header);
        const auto cleaned = sanitizedOtherArchivePath(entryName(header, raw, paths.first()), type == AE_IFDIR);
        if ((type == AE_IFDIR) != entry->directory || (type != AE_IFDIR && type != AE_IFREG) || cleaned != entry->path)
            return std::unexpected(ArchiveError::changed());
        QString outputPath = entry->path;
        // Replaces the whole path and wins over `stripPrefix`. It suits a listing with one file,
        // as each file written would get this same name.
        if (singleFileName) {
            outputPath = *singleFileName;
        } else if (stripPrefix) {
            // The stripped folder itself isn't made, but it counts as completed because the
            // progress total is the number of all entries.
            if (entry->path == *stripPrefix) {
                lib().archive_read_data_skip(handle);
                ++completed;
                continue;
            }
            // The extra one drops the slash: without "docs", "docs/a.txt" becomes "a.txt". Every
            // other entry must lie below the prefix, as it does when the prefix is the folder from
            // `singleRoot`.
            outputPath = entry->path.mid(stripPrefix->size() + 1);
        }
        // Told before the entry is written, so the count and the bytes cover the entries already
        // done.
        if (progress)
            progress(ArchiveProgress{phase, outputPath, completed, qint64(entries.size()), total});
        if (entry->directory) {
            if (!outputPath.isEmpty()) {
                if (isCancelled(cancellation))
                    return std::unexpected(ArchiveError::cancelled());
                const auto components = sanitizedArchiveEntryPath(outputPath, true);
                if (!components)
                    return std::unexpected(components.error());
                const auto folder = writer.openDirectory(*components, true);
                if (!folder)
                    return std::unexpected(folder.error());
                // `openDirectory` hands over an open descriptor. Keeping them would use up the
                // process's limit in an archive with many folders.
                ops.close(*folder);
            }
            lib().archive_read_data_skip(handle);
        } else {
            // The writer's callback can return only an ArchiveError, so the full failure is kept
            // here and put back once the writer returns. Without it a wrong password would look
            // like a failed write.
            std::optional<ArchiveFailure> copyFailure;
            // Only the nine permission bits of the header are used, so 04755 becomes 0755. When
            // they are all zero, the writer's default mode is taken, as the file would otherwise
            // be closed even to its owner.
            const auto written = writer.writeFile(outputPath, [&](ArchiveFileSink& sink) -> std::expected<void, ArchiveError> {
                auto copied = copyEntryData(ops, sink, handle, password, format, *entry, total, expansionLimit(), cancellation);
                if (copied)
                    return {};
                copyFailure = copied.error();
                if (const ArchiveError* archive = copied.error().archiveError())
                    return std::unexpected(*archive);
                // Stands in for a failure that isn't an ArchiveError, just to make the writer
                // stop; the caller gets `copyFailure` instead.
                return std::unexpected(ArchiveError::writeFailed());
            }, quint32(lib().archive_entry_perm(header)) & 0777 ? quint32(lib().archive_entry_perm(header)) & 0777
                                                                   : ArchiveOutputWriter::defaultFileMode);
            if (!written)
                return std::unexpected(copyFailure ? *copyFailure : ArchiveFailure(written.error()));
        }
        ++completed;
    }
    // Checked again at the end, because the parts could have been replaced while they were being
    // read.
    if (auto unchanged = verifyParts(ops); !unchanged)
        return std::unexpected(unchanged.error());
    return total;
}

} // namespace talvorn
