#pragma once

#include "TALVORN/apps/inventory/InstalledApplication.h"

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>
#include <variant>

namespace talvorn {

// One cask of the Homebrew cask catalogue, as far as an update check needs it.
struct CaskEntry {
    QString token;
    QString version;
    // Lower-cased file names of the bundles it installs, duplicates kept.
    QStringList appNames;
    // Every text of its uninstall and zap data, lower-cased, at most 400.
    QStringList identifiers;
    std::optional<QString> minimumSystem;
    std::optional<QUrl> homepage;

    // The version before the first comma (the catalogue appends a build after one); none for "latest".
    std::optional<QString> comparableVersion() const;
    friend bool operator==(const CaskEntry&, const CaskEntry&) = default;
};

// Matching an application against the public cask catalogue: exactly, by the bundle's file name and
// its identifier named in the cask's own removal data, and never guessed between equal matches.
class CaskCatalog {
public:
    // Lower-cased bundle file name → the casks installing a bundle of that name, in catalogue order.
    using Index = QHash<QString, QList<CaskEntry>>;
    struct Ambiguous {
        friend bool operator==(const Ambiguous&, const Ambiguous&) = default;
    };
    // A cask, none (monostate), or several that fit equally.
    using Match = std::variant<std::monostate, CaskEntry, Ambiguous>;

    static constexpr qint64 downloadLimit = 64LL * 1024 * 1024;
    static constexpr int maximumCasks = 100000;
    static constexpr int maximumIdentifiers = 400;

    static QUrl url(const QString& host);
    // None for bytes that are not JSON, a document that is not an array of objects, or no usable cask.
    static std::optional<Index> index(const QByteArray& bytes);
    static Match match(const InstalledApplication& app, const Index& index);
    static bool mentionsBundleID(const QString& bundleID, const QStringList& texts);
    static void collectStrings(const QJsonValue& value, QStringList& into);
};

} // namespace talvorn
