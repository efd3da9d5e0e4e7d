#pragma once

#include "TALVORN/apps/leftovers/PackageManager.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

namespace talvorn {

// The package manager behind the Packages section: Flatpak, whose applications are the apps and whose
// runtimes the tools. Listings, updates, the estimate of a cleanup (the runtimes no application uses)
// and the commands the user starts, each an argument vector of /usr/bin/flatpak. Blocking.
class FlatpakPackages final : public PackageManager {
public:
    explicit FlatpakPackages(QString program = QStringLiteral("/usr/bin/flatpak"),
                             PackageCommandRunner::Limits limits = {})
        : m_program(std::move(program)), m_limits(limits) {}

    QString name() const override { return QStringLiteral("Flatpak"); }
    bool isInstalled() const override;
    std::expected<Listing, QString> read(const std::atomic<bool>* stop = nullptr) const override;

    std::optional<QStringList> updateArguments(const QString& name) const;
    std::optional<QStringList> updateArguments(const QString& name, bool) const override { return updateArguments(name); }
    QStringList updateAllArguments() const override;
    QStringList cleanupArguments() const override;
    QString cleanedUp() const override { return QStringLiteral("Removed the runtimes no app uses."); }
    // Never with --delete-data: what the app kept in ~/.var/app stays for the leftovers to show.
    std::optional<QStringList> uninstallArguments(const QString& name) const override;
    PackageCommandRunner::Result run(const QStringList& arguments, const std::atomic<bool>* stop = nullptr) const override;

    static QList<Package> parseList(const QString& output, bool app);
    static QList<Outdated> parseUpdates(const QString& output, const QList<Package>& installed);
    // The runtimes that no application names, summed from the sizes Flatpak wrote.
    static std::optional<QString> unusedSize(const QString& appRuntimes, const QString& runtimeSizes);

private:
    QString m_program;
    PackageCommandRunner::Limits m_limits;
};

} // namespace talvorn
