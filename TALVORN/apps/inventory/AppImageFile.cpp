/*
 * Recognises type-2 AppImages by their first bytes and finds their update text by walking the ELF
 * section table by hand. findUpdateInformation does the walk over an ImageSource, so the same code
 * serves bytes in memory and an open file. Offsets and sizes come from the image itself, so each
 * read is checked against the image's length, and one that doesn't fit ends the search with no
 * result.
 */
#include "TALVORN/apps/inventory/AppImageFile.h"

#include <QFile>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

// Reads `size` bytes at `offset` of an image, from memory or from a file; nothing when they are not all
// there.
class ImageSource {
public:
    virtual ~ImageSource() = default;
    virtual std::optional<QByteArray> read(quint64 offset, quint64 size) const = 0;
};

// Holds a view and not a copy: the caller's bytes must outlive the source.
class MemorySource final : public ImageSource {
public:
    explicit MemorySource(QByteArrayView image) : m_image(image) {}
    std::optional<QByteArray> read(quint64 offset, quint64 size) const override {
        const auto length = static_cast<quint64>(m_image.size());
        // The offset is tested first so the subtraction cannot wrap, and offset + size is never
        // formed because it could overflow. With 100 bytes and offset 90, sizes up to 10 pass.
        if (offset > length || size > length - offset)
            return std::nullopt;
        return m_image.sliced(static_cast<qsizetype>(offset), static_cast<qsizetype>(size)).toByteArray();
    }

private:
    QByteArrayView m_image;
};

// Borrows the descriptor, which the caller closes after the search. The length is the one fstat
// gave when the file was opened.
class FileSource final : public ImageSource {
public:
    FileSource(int fd, quint64 length) : m_fd(fd), m_length(length) {}
    std::optional<QByteArray> read(quint64 offset, quint64 size) const override {
        // The 16 MiB limit is tested before the buffer is allocated, so a huge size in a damaged
        // header costs no memory.
        if (offset > m_length || size > m_length - offset || size > (1u << 24))
            return std::nullopt;
        QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
        quint64 done = 0;
        while (done < size) {
            const ssize_t got = ::pread(m_fd, bytes.data() + done, size - done, static_cast<off_t>(offset + done));
            // pread may deliver less than asked, hence the loop; zero means the file has become
            // shorter since its length was taken.
            if (got <= 0)
                return std::nullopt;
            done += static_cast<quint64>(got);
        }
        return bytes;
    }

private:
    int m_fd;
    quint64 m_length;
};

// Reads a number in the image's byte order from any alignment. It checks no bounds: the caller
// must know that `at` plus the size of T lies within `bytes`.
template <typename T>
T field(const QByteArray& bytes, qsizetype at, bool little) {
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData() + at);
    return little ? qFromLittleEndian<T>(data) : qFromBigEndian<T>(data);
}

std::optional<QString> findUpdateInformation(const ImageSource& source) {
    // 64 bytes is the whole 64-bit ELF header and more than the 52 bytes of the 32-bit one, so the
    // header fields below lie inside `ident`.
    const std::optional<QByteArray> ident = source.read(0, 64);
    if (!ident || !ident->startsWith("\x7f" "ELF"))
        return std::nullopt;
    // Byte 4 is the ELF class, 1 for 32-bit and 2 for 64-bit; byte 5 is the byte order, 1 for
    // little and 2 for big endian. Other values are refused.
    const bool wide = ident->at(4) == 2;
    if (ident->at(4) != 1 && !wide)
        return std::nullopt;
    if (ident->at(5) != 1 && ident->at(5) != 2)
        return std::nullopt;
    const bool little = ident->at(5) == 1;
    const quint64 tableOffset = wide ? field<quint64>(*ident, 0x28, little) : field<quint32>(*ident, 0x20, little);
    const quint16 entrySize = field<quint16>(*ident, wide ? 0x3A : 0x2E, little);
    const quint16 count = field<quint16>(*ident, wide ? 0x3C : 0x30, little);
    const quint16 namesIndex = field<quint16>(*ident, wide ? 0x3E : 0x32, little);
    // The size of a standard section header in each class. Larger entries are allowed and stepped
    // over by entrySize; smaller ones would let section() read past the end of the last entry.
    const quint16 minimumEntry = wide ? 64 : 40;
    if (count == 0 || entrySize < minimumEntry || namesIndex >= count)
        return std::nullopt;
    // Widened before multiplying, because 65535 * 65535 does not fit in an int.
    const std::optional<QByteArray> table = source.read(tableOffset, quint64(entrySize) * count);
    if (!table)
        return std::nullopt;
    struct Section {
        quint32 name;
        quint64 offset;
        quint64 size;
    };
    auto section = [&](quint16 index) {
        const qsizetype at = qsizetype(index) * entrySize;
        if (wide)
            return Section{field<quint32>(*table, at, little), field<quint64>(*table, at + 0x18, little),
                           field<quint64>(*table, at + 0x20, little)};
        return Section{field<quint32>(*table, at, little), field<quint32>(*table, at + 0x10, little),
                       field<quint32>(*table, at + 0x14, little)};
    };
    const Section names = section(namesIndex);
    if (names.size > (1u << 20))
        return std::nullopt;
    const std::optional<QByteArray> nameTable = source.read(names.offset, names.size);
    if (!nameTable)
        return std::nullopt;
    for (quint16 i = 0; i < count; ++i) {
        const Section candidate = section(i);
        if (candidate.name >= static_cast<quint64>(nameTable->size()))
            continue;
        const char* name = nameTable->constData() + candidate.name;
        const qsizetype room = nameTable->size() - candidate.name;
        // A name without a terminating zero inside the table is skipped before qstrcmp, which
        // would otherwise read beyond the buffer.
        if (qstrnlen(name, static_cast<uint>(room)) == uint(room) || qstrcmp(name, ".upd_info") != 0)
            continue;
        // The first section of that name decides: an empty or oversized one ends the search
        // instead of trying later sections.
        if (candidate.size == 0 || candidate.size > quint64(AppImageFile::maximumUpdateInformation))
            return std::nullopt;
        const std::optional<QByteArray> bytes = source.read(candidate.offset, candidate.size);
        if (!bytes)
            return std::nullopt;
        // The text ends at the first zero byte and the rest of the section is padding. A section
        // that begins with a zero therefore gives empty text and counts as none.
        const qsizetype end = bytes->indexOf('\0');
        const QString text = QString::fromUtf8(end < 0 ? *bytes : bytes->left(end)).trimmed();
        if (text.isEmpty())
            return std::nullopt;
        return text;
    }
    return std::nullopt;
}

} // namespace

bool AppImageFile::isAppImageHeader(QByteArrayView start) {
    // The length test comes first because the bytes at 8, 9 and 10 are read directly.
    return start.size() >= 11 && start.first(4) == QByteArrayView("\x7f" "ELF") && start[8] == 'A' && start[9] == 'I' &&
           start[10] == '\x02';
}

bool AppImageFile::isAppImage(const QString& path) {
    // O_NONBLOCK keeps the open from waiting when the path is a pipe with no writer. The type is
    // then checked on the open descriptor, so the file examined is the file read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat facts {};
    char start[16] = {};
    const bool regular = ::fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode);
    const ssize_t got = regular ? ::pread(fd, start, sizeof start, 0) : -1;
    ::close(fd);
    return got >= 11 && isAppImageHeader(QByteArrayView(start, got));
}

std::optional<QString> AppImageFile::updateInformation(QByteArrayView image) {
    return findUpdateInformation(MemorySource(image));
}

std::optional<QString> AppImageFile::updateInformation(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat facts {};
    std::optional<QString> found;
    if (::fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode))
        found = findUpdateInformation(FileSource(fd, static_cast<quint64>(facts.st_size)));
    ::close(fd);
    return found;
}

} // namespace talvorn
