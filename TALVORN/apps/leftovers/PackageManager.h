#pragma once

#include "TALVORN/apps/leftovers/PackageCommandRunner.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <expected>
#include <memory>
#include <optional>

namespace talvorn {

// The one package manager behind the Packages section: its apps and tools, what it can update, what a
// cleanup frees, and the commands the user starts, each an argument vector of its own program. Blocking.
class PackageManager {
public:
    struct Package {
        QString name;
        QString version;
        // An application (a Flatpak app, a Homebrew cask); else a tool (a runtime, a formula).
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
        // What a cleanup would free, as the manager writes it ("1.2 GB"); none when nothing is known.
        std::optional<QString> cleanupSize;
    };

    virtual ~PackageManager() = default;

    virtual QString name() const = 0;
    virtual bool isInstalled() const = 0;
    // Every listing read; a listing that failed is a sentence saying so, never an empty list.
    virtual std::expected<Listing, QString> read(const std::atomic<bool>* stop = nullptr) const = 0;
    // The commands: a name is checked before it reaches one.
    virtual std::optional<QStringList> updateArguments(const QString& name, bool app) const = 0;
    virtual QStringList updateAllArguments() const = 0;
    virtual QStringList cleanupArguments() const = 0;
    // What the section says once a cleanup went through.
    virtual QString cleanedUp() const = 0;
    virtual std::optional<QStringList> uninstallArguments(const QString& name) const = 0;
    virtual PackageCommandRunner::Result run(const QStringList& arguments, const std::atomic<bool>* stop = nullptr) const = 0;

    // Flatpak where it is installed, else Homebrew where that is, else Flatpak (which then says it is
    // missing).
    static std::shared_ptr<PackageManager> forThisSystem();
};

} // namespace talvorn
