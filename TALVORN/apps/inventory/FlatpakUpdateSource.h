#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <expected>

namespace talvorn {

// Asks Flatpak which installed applications its remotes have updates for: `flatpak remote-ls --updates`
// run as an argument vector, in the C locale, with nothing on its input; a commit that differs is an
// update, whatever the version texts say. Blocking; for a worker thread.
class FlatpakUpdateSource final {
public:
    explicit FlatpakUpdateSource(QString program = QStringLiteral("/usr/bin/flatpak")) : m_program(std::move(program)) {}

    // Updates among `ids`: id → the version the remote offers (empty when it names none).
    std::expected<QHash<QString, QString>, QString> updates(const QStringList& ids, const std::atomic<bool>& cancelled) const;
    // The listing's tab-separated lines: application id, then version.
    static QHash<QString, QString> parse(const QByteArray& listing);

private:
    QString m_program;
};

} // namespace talvorn
