#pragma once

#include "TALVORN/maintenance/update/DiagnosticReport.h"

#include <QString>
#include <expected>
#include <optional>
#include <stop_token>

namespace talvorn {

// Where the report's values come from on this machine. Every reader takes the root of the file system
// it reads (`/` in the application, a fixture tree in tests), so nothing here depends on the machine.
class DiagnosticSources final {
public:
    static constexpr qint64 largestExecutable = 512LL * 1024 * 1024;
    static constexpr qint64 digestChunk = 1024 * 1024;

    enum class DigestFailure { cancelled, notRegularFile, tooLarge, unreadable };

    DiagnosticSources() = delete;

    // The maker and product of the machine (the firmware's vendor and product names), or a board's
    // device-tree model; never its serial number or UUID. None when nothing readable is there.
    static std::optional<QString> readHardwareModel(const QString& root = QStringLiteral("/"));
    // "Debian GNU/Linux 12 (bookworm), kernel 6.1.0-26-amd64"; "Linux" when the release file is missing.
    static QString operatingSystem(const QString& root = QStringLiteral("/"));
    // The process's own use; none when any of its files cannot be read.
    static std::optional<DiagnosticProcessUsage> processUsage(const QString& root = QStringLiteral("/"),
                                                              const QString& process = QStringLiteral("self"));
    // The file's SHA-256 as 64 lower-case hex digits, read 1 MiB at a time; `limit` bytes at most.
    static std::expected<QString, DigestFailure> sha256OfFile(const QString& path, std::stop_token stop = {},
                                                              qint64 limit = largestExecutable);
    // The architecture this build was made for: "x86_64", "arm64"...
    static QString architecture();
};

} // namespace talvorn
