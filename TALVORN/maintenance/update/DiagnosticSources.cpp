#include "TALVORN/maintenance/update/DiagnosticSources.h"

#include "platform/files/FileDescriptor.h"
#include "platform/libraries/CryptoLibrary.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

constexpr qsizetype largestModelBytes = 256;
constexpr qsizetype largestSystemFile = 64 * 1024;

QString under(const QString& root, const QString& path) {
    return QDir::cleanPath(root + QLatin1Char('/') + path);
}

// A small system file read whole: opened without blocking and only when it is a regular file, so a
// FIFO in a fixture or a replaced file cannot hang the reader. None when it exceeds `limit`.
std::optional<QByteArray> readSmall(const QString& path, qsizetype limit = largestSystemFile) {
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return std::nullopt;
    struct stat info {};
    QByteArray bytes;
    bool ok = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
    while (ok) {
        char chunk[4096];
        const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
        if (got < 0) {
            ok = errno == EINTR;
            continue;
        }
        if (got == 0)
            break;
        bytes.append(chunk, got);
        if (bytes.size() > limit)
            ok = false;
    }
    ::close(descriptor);
    if (!ok)
        return std::nullopt;
    return bytes;
}

// The firmware's text rules: nothing when empty or longer than 256 bytes; up to the first NUL; the
// trailing newline and spaces dropped.
std::optional<QString> firmwareText(const QString& path) {
    const std::optional<QByteArray> bytes = readSmall(path, largestModelBytes);
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    QByteArray text = *bytes;
    if (const qsizetype nul = text.indexOf('\0'); nul >= 0)
        text.truncate(nul);
    const QString decoded = QString::fromUtf8(text).trimmed();
    if (decoded.isEmpty())
        return std::nullopt;
    return decoded;
}

// One "Key: value kB" line of /proc/<pid>/status, in bytes.
std::optional<quint64> statusKibibytes(const QByteArray& status, const QByteArray& key) {
    for (const QByteArray& line : status.split('\n')) {
        if (!line.startsWith(key + ':'))
            continue;
        const QList<QByteArray> parts = line.mid(key.size() + 1).simplified().split(' ');
        bool ok = false;
        const quint64 value = parts.value(0).toULongLong(&ok);
        if (!ok || value > (std::numeric_limits<quint64>::max() >> 10))
            return std::nullopt;
        return value * 1024;
    }
    return std::nullopt;
}

std::optional<quint64> ioCount(const QByteArray& io, const QByteArray& key) {
    for (const QByteArray& line : io.split('\n')) {
        if (!line.startsWith(key + ':'))
            continue;
        bool ok = false;
        const quint64 value = line.mid(key.size() + 1).trimmed().toULongLong(&ok);
        if (!ok)
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> DiagnosticSources::readHardwareModel(const QString& root) {
    const std::optional<QString> vendor = firmwareText(under(root, QStringLiteral("sys/class/dmi/id/sys_vendor")));
    const std::optional<QString> product = firmwareText(under(root, QStringLiteral("sys/class/dmi/id/product_name")));
    if (vendor && product)
        return product->startsWith(*vendor) ? *product : *vendor + QLatin1Char(' ') + *product;
    if (product)
        return product;
    if (vendor)
        return vendor;
    return firmwareText(under(root, QStringLiteral("sys/firmware/devicetree/base/model")));
}

QString DiagnosticSources::operatingSystem(const QString& root) {
    QString name = QStringLiteral("Linux");
    std::optional<QByteArray> release = readSmall(under(root, QStringLiteral("etc/os-release")));
    if (!release)
        release = readSmall(under(root, QStringLiteral("usr/lib/os-release")));
    if (release) {
        for (const QByteArray& line : release->split('\n')) {
            if (!line.startsWith("PRETTY_NAME="))
                continue;
            QString value = QString::fromUtf8(line.mid(12)).trimmed();
            if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
                value.back() == value.front())
                value = value.mid(1, value.size() - 2);
            if (!value.isEmpty())
                name = value;
        }
    }
    if (const auto kernel = readSmall(under(root, QStringLiteral("proc/sys/kernel/osrelease")))) {
        const QString version = QString::fromUtf8(*kernel).trimmed();
        if (!version.isEmpty())
            name += QStringLiteral(", kernel ") + version;
    }
    return name;
}

std::optional<DiagnosticProcessUsage> DiagnosticSources::processUsage(const QString& root, const QString& process) {
    const QString folder = under(root, QStringLiteral("proc/") + process);
    const auto status = readSmall(folder + QStringLiteral("/status"));
    const auto stat = readSmall(folder + QStringLiteral("/stat"));
    const auto io = readSmall(folder + QStringLiteral("/io"));
    const auto uptime = readSmall(under(root, QStringLiteral("proc/uptime")));
    if (!status || !stat || !io || !uptime)
        return std::nullopt;

    // Private memory in use and swapped out: what the process itself costs the machine.
    const auto anonymous = statusKibibytes(*status, "RssAnon");
    const auto swapped = statusKibibytes(*status, "VmSwap");
    const auto read = ioCount(*io, "read_bytes");
    const auto written = ioCount(*io, "write_bytes");
    // The command name in parentheses may hold spaces: fields are counted after its closing one.
    const qsizetype close = stat->lastIndexOf(')');
    const QList<QByteArray> fields = close < 0 ? QList<QByteArray>{} : stat->mid(close + 2).simplified().split(' ');
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (!anonymous || !read || !written || fields.size() < 20 || ticks <= 0)
        return std::nullopt;
    bool userOk = false, systemOk = false, startOk = false, uptimeOk = false;
    // Fields 14, 15 and 22 of the whole line are 12, 13 and 20 after the name (numbered from 1 at the state).
    const double user = fields.at(11).toDouble(&userOk);
    const double system = fields.at(12).toDouble(&systemOk);
    const double start = fields.at(19).toDouble(&startOk);
    const double up = uptime->split(' ').value(0).trimmed().toDouble(&uptimeOk);
    if (!userOk || !systemOk || !startOk || !uptimeOk)
        return std::nullopt;

    DiagnosticProcessUsage usage;
    usage.memoryFootprintBytes = *anonymous + swapped.value_or(0);
    usage.cpuSeconds = (user + system) / double(ticks);
    const double running = up - start / double(ticks);
    usage.runningSeconds = running > 0 ? qint64(running) : 0;
    usage.diskReadBytes = *read;
    usage.diskWrittenBytes = *written;
    return usage;
}

std::expected<QString, DiagnosticSources::DigestFailure> DiagnosticSources::sha256OfFile(const QString& path,
                                                                                         std::stop_token stop,
                                                                                         qint64 limit) {
    if (stop.stop_requested())
        return std::unexpected(DigestFailure::cancelled);
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return std::unexpected(DigestFailure::unreadable);
    // Closes the file on every path; a failure to close changes nothing read.
    const platform::FileDescriptor closing(descriptor);
    struct stat info {};
    if (::fstat(descriptor, &info) != 0)
        return std::unexpected(DigestFailure::unreadable);
    if (!S_ISREG(info.st_mode))
        return std::unexpected(DigestFailure::notRegularFile);
    if (info.st_size > limit)
        return std::unexpected(DigestFailure::tooLarge);
    // Without libcrypto the file cannot be hashed: it is told as one that could not be read.
    const auto crypto = platform::cryptoLibrary(QT_TRANSLATE_NOOP("CryptoLibrary", "the diagnostic report's digests"));
    if (!crypto)
        return std::unexpected(DigestFailure::unreadable);
    const platform::CryptoFunctions& c = **crypto;
    std::unique_ptr<EVP_MD_CTX, decltype(c.EVP_MD_CTX_free)> context(c.EVP_MD_CTX_new(), c.EVP_MD_CTX_free);
    if (!context || c.EVP_DigestInit_ex(context.get(), c.EVP_sha256(), nullptr) != 1)
        return std::unexpected(DigestFailure::unreadable);
    QByteArray chunk(digestChunk, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (stop.stop_requested())
            return std::unexpected(DigestFailure::cancelled);
        const ssize_t got = ::read(descriptor, chunk.data(), size_t(chunk.size()));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(DigestFailure::unreadable);
        }
        if (got == 0)
            break;
        // The file may grow while it is read.
        if (total + got > limit)
            return std::unexpected(DigestFailure::tooLarge);
        total += got;
        if (c.EVP_DigestUpdate(context.get(), chunk.constData(), size_t(got)) != 1)
            return std::unexpected(DigestFailure::unreadable);
        if (stop.stop_requested())
            return std::unexpected(DigestFailure::cancelled);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (c.EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return std::unexpected(DigestFailure::unreadable);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

QString DiagnosticSources::architecture() {
    return QSysInfo::buildCpuArchitecture();
}

} // namespace talvorn
