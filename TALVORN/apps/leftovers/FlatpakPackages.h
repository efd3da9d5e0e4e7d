#pragma once

#include "TALVORN/apps/leftovers/PackageCommandRunner.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

namespace talvorn {

// The package manager behind the Packages section: Flatpak, whose applications are the apps and whose
// runtimes the tools. Listings, updates, the estimate of a cleanup (the runtimes no application uses)
// and the commands the user starts, each an argument vector of /usr/bin/flatpak. Blocking.
class FlatpakPackages final {
public:
    struct Package {
        QString name;
        QString version;
        bool app = false;
        friend bool operator==(const Package&, const Package&) = default;
    };
    struct Outdated {
        QString name;
        QString current;
        bool app = false;
        friend bool operator==(const Outdated&, const Outdated&) = default;
    };
    struct Listing {
        QList<Package> packages;
        QList<Outdated> outdated;
        // What a cleanup would free, as text ("1.2 GB"); none when nothing is unused.
        std::optional<QString> cleanupSize;
    };

    explicit FlatpakPackages(QString program = QStringLiteral("/usr/bin/flatpak"),
                             PackageCommandRunner::Limits limits = {})
        : m_program(std::move(program)), m_limits(limits) {}

    QString name() const { return QStringLiteral("Flatpak"); }
    bool isInstalled() const;
    // Every listing read; a listing that failed is a sentence saying so, never an empty list.
    std::expected<Listing, QString> read(const std::atomic<bool>* stop = nullptr) const;

    // The commands: a name is checked before it reaches one.
    std::optional<QStringList> updateArguments(const QString& name) const;
    QStringList updateAllArguments() const;
    QStringList cleanupArguments() const;
    // Never with --delete-data: what the app kept in ~/.var/app stays for the leftovers to show.
    std::optional<QStringList> uninstallArguments(const QString& name) const;
    PackageCommandRunner::Result run(const QStringList& arguments, const std::atomic<bool>* stop = nullptr) const;

    static QList<Package> parseList(const QString& output, bool app);
    static QList<Outdated> parseUpdates(const QString& output, const QList<Package>& installed);
    // The runtimes that no application names, summed from the sizes Flatpak wrote.
    static std::optional<QString> unusedSize(const QString& appRuntimes, const QString& runtimeSizes);

private:
    QString m_program;
    PackageCommandRunner::Limits m_limits;
};

} // namespace talvorn
