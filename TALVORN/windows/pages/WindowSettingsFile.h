#pragma once

#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/vocabulary/WindowArrangement.h"
#include "TALVORN/windows/core/WindowConfiguration.h"
#include "TALVORN/vocabulary/WindowManagementPreferences.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <expected>

namespace talvorn {

// The window settings as a file the user keeps or moves to another machine: one JSON object with
// "behavior", "shortcuts" and "version" 1, pretty printed with its keys sorted.
class WindowSettingsFile final {
public:
    static constexpr qsizetype byteLimit = 131'072;
    static inline const QString defaultName = QStringLiteral("TALVORN-window-settings");

    WindowSettingsFile() = delete;

    // The file's bytes for these settings, the shortcuts keyed by their arrangement's raw value.
    static std::expected<QByteArray, QString> encode(const WindowManagementPreferences& behavior,
                                                     const QMap<WindowArrangement, KeyboardShortcut>& shortcuts);
    // Reads and checks a chosen file: a regular file (a FIFO or device is refused without waiting on
    // it) of at most 131,072 bytes holding a valid configuration. Blocks on the file: run it off the
    // main thread. The failure is the one sentence the import shows.
    static std::expected<WindowConfiguration, QString> read(const QString& path);
    // Writes the bytes as the chosen file, replacing it whole or not at all.
    static std::expected<void, QString> write(const QString& path, const QByteArray& data);
};

} // namespace talvorn
