#pragma once

#include "TALVORN/apps/uninstaller/UninstallApplication.h"
#include "TALVORN/apps/uninstaller/UninstallError.h"
#include "TALVORN/apps/uninstaller/UninstallLocations.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <expected>

namespace talvorn {

// Reads the application the user chose (its menu entry, or an AppImage that one menu entry starts)
// into its identity, refusing everything that is not a home-folder app of the user's own: entries of
// the system, a package manager, Flatpak or Snap, overrides of those, payloads outside home and
// TALVORN itself. Nothing it reads is ever run.
class UninstallApplicationReader final {
public:
    static constexpr qint64 entryByteLimit = 1'048'576;
    static constexpr int searchedEntryLimit = 512;

    explicit UninstallApplicationReader(const UninstallLocations& locations, const std::atomic<bool>* cancelled = nullptr);

    std::expected<UninstallApplication, UninstallError> read(const QString& chosen) const;

    // At most 255 bytes of ASCII letters, digits, "_" and "-" in dot-separated, non-empty pieces, at
    // least two of them.
    static bool isValidDottedIdentifier(const QString& identifier);
    // An ELF file with the AppImage mark at byte 8.
    static bool isAppImage(int folder, const QByteArray& name);
    // The bytes of one small regular file below an open folder, unchanged while it was read.
    static std::expected<QByteArray, UninstallError> readSmallRegularFile(int folder, const QByteArray& name,
                                                                          qint64 limit, const std::atomic<bool>* cancelled);

private:
    std::expected<QString, UninstallError> entryForAppImage(const QString& image) const;

    const UninstallLocations& m_locations;
    const std::atomic<bool>* m_cancelled;
};

} // namespace talvorn
