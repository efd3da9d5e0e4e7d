#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// What stands in for a code signature: the list of every item of an application folder (path, kind,
// permission bits, size and SHA-256 of each file, target of each link), kept in the folder at
// `.signature/manifest.json` and signed by a release key in `.signature/manifest-signature` (Base64).
struct UpdateManifest {
    static inline const QString folder = QStringLiteral(".signature");
    static inline const QString manifestName = QStringLiteral("manifest.json");
    static inline const QString signatureName = QStringLiteral("manifest-signature");
    static constexpr qsizetype largestManifest = 8 * 1024 * 1024;
    static constexpr qsizetype largestEntryCount = 100000;

    struct Entry {
        enum class Kind { file, directory, link };
        QString path;
        Kind kind = Kind::file;
        int mode = 0;
        qint64 size = 0;
        QString sha256;
        QString target;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    QString keyId;
    QList<Entry> entries;

    // Strict: every entry of its kind with its keys, plain relative paths, no path twice. None otherwise.
    static std::optional<UpdateManifest> decode(const QByteArray& data);
    // A path that stays inside the folder it is read from: relative, without empty, "." or ".." parts
    // and without a NUL.
    static bool isPlainRelative(const QString& path);
    QByteArray encoded() const;
    // The manifest of a folder as it stands (the signature folder left out); none when an item cannot
    // be read or is of another kind than file, folder or link.
    static std::optional<UpdateManifest> describe(const QString& root);

    friend bool operator==(const UpdateManifest&, const UpdateManifest&) = default;
};

} // namespace talvorn
