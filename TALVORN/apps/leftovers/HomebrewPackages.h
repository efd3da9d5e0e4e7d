#pragma once

#include "TALVORN/apps/leftovers/PackageManager.h"

#include <QJsonObject>

namespace talvorn {

// Homebrew at its Linux places, whose casks are the apps and whose formulae the tools. Everything goes
// through the `brew` program as an argument vector; nothing of Homebrew's own files is read.
class HomebrewPackages final : public PackageManager {
public:
    // The system-wide installation first, then the user's own; looked up again for every command, so
    // installing or removing Homebrew takes effect at the next one.
    static QStringList linuxPlaces();

    explicit HomebrewPackages(QStringList places = linuxPlaces(), PackageCommandRunner::Limits limits = {})
        : m_places(std::move(places)), m_limits(limits) {}

    QString name() const override { return QStringLiteral("Homebrew"); }
    bool isInstalled() const override { return !executable().isEmpty(); }
    std::expected<Listing, QString> read(const std::atomic<bool>* stop = nullptr) const override;

    std::optional<QStringList> updateArguments(const QString& name, bool cask) const override;
    QStringList updateAllArguments() const override { return {QStringLiteral("upgrade")}; }
    QStringList cleanupArguments() const override { return {QStringLiteral("cleanup")}; }
    QString cleanedUp() const override { return QStringLiteral("Removed what Homebrew no longer needs."); }
    std::optional<QStringList> uninstallArguments(const QString& name) const override;
    PackageCommandRunner::Result run(const QStringList& arguments, const std::atomic<bool>* stop = nullptr) const override;

    // The first executable of the places; empty when there is none.
    QString executable() const;

    static QList<Package> parseList(const QString& output, bool cask);
    static QList<Outdated> parseOutdated(const QJsonObject& document, const QString& key, bool cask);
    // The size a dry run announced ("1.2GB"), as Homebrew wrote it.
    static std::optional<QString> cleanupEstimate(const QString& output, const QString& errors);

private:
    QStringList m_places;
    PackageCommandRunner::Limits m_limits;
};

} // namespace talvorn
