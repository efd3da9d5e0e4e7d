#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace talvorn {

// The identity file of a portable build folder ("app-info.json" at its top): which application it
// is, its version for people and its build number for comparisons, and the executable to start,
// relative to the folder.
struct AppInfo {
    static inline const QString fileName = QStringLiteral("app-info.json");
    static constexpr qsizetype largestFile = 16 * 1024;

    QString id;
    QString shortVersion;
    QString build;
    QString executable;

    // Every key a string; the id and the executable not empty, the executable a plain relative path
    // that stays inside the folder. Nothing otherwise.
    static std::optional<AppInfo> decode(const QByteArray& data);
    QByteArray encoded() const;
    // The folder's app-info.json, read without following a link at its name; nothing when missing,
    // too large or invalid.
    static std::optional<AppInfo> read(const QString& folder);

    friend bool operator==(const AppInfo&, const AppInfo&) = default;
};

} // namespace talvorn
