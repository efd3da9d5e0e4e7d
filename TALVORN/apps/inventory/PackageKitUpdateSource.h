#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <expected>

namespace talvorn {

// Asks PackageKit which installed packages its cache lists updates for (a GetUpdates transaction: no
// authorisation, and no server contacted). Blocking; for a worker thread, which it gives a connection
// of its own to the bus at `address` (the system bus by default).
class PackageKitUpdateSource final {
public:
    explicit PackageKitUpdateSource(QString busAddress = {}) : m_address(std::move(busAddress)) {}

    // Updates among `packages`: name → the version offered.
    std::expected<QHash<QString, QString>, QString> updates(const QStringList& packages,
                                                            const std::atomic<bool>& cancelled) const;

private:
    QString m_address;
};

} // namespace talvorn
