/*
 * Puts an update answer into the English wording a row shows: where the answer came from, a full
 * sentence, and a short chip. The methods only read their own struct's fields, and the kind
 * decides which field counts, so a status built without the factory functions must fill the
 * matching ones itself.
 */
#include "TALVORN/apps/inventory/AppUpdateResult.h"

namespace talvorn {

QString AppUpdateSource::label() const {
    switch (kind) {
    case Kind::updateFeed:
        return QStringLiteral("Update feed (") + host + QStringLiteral(")");
    case Kind::flatpak:
        return QStringLiteral("Flatpak");
    case Kind::packageCache:
        return QStringLiteral("System package cache");
    case Kind::appStore:
        return QStringLiteral("Store lookup (") + host + QStringLiteral(")");
    case Kind::catalog:
        return QStringLiteral("Homebrew catalog (") + host + QStringLiteral(")");
    case Kind::none:
        break;
    }
    return QStringLiteral("No update source");
}

QString AppUpdateStatus::detail() const {
    switch (kind) {
    case Kind::available:
        return QStringLiteral("Version ") + version + QStringLiteral(" is available from the source below.");
    case Kind::unknown:
    case Kind::noSource:
        // The reason comes ready-made from whoever built the status. chip() replaces it with a
        // fixed phrase, so this sentence is where the reason shows.
        return text;
    case Kind::needsNewerSystem:
        return QStringLiteral("Version ") + version + QStringLiteral(" needs version ") + minimum +
               QStringLiteral(" of the system or newer.");
    case Kind::upToDate:
        break;
    }
    return QStringLiteral("This is the newest version the source lists.");
}

QString AppUpdateStatus::chip() const {
    switch (kind) {
    case Kind::available:
        return version + QStringLiteral(" available");
    case Kind::unknown:
        return QStringLiteral("Couldn't tell");
    case Kind::noSource:
        return QStringLiteral("No update source");
    case Kind::needsNewerSystem:
        return QStringLiteral("Needs a newer system");
    case Kind::upToDate:
        break;
    }
    return QStringLiteral("Up to date");
}

} // namespace talvorn
