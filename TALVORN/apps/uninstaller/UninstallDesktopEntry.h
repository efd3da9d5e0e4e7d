#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace talvorn {

// The untranslated keys of a desktop entry's "[Desktop Entry]" group, read from bytes another program
// wrote: never trusted, never executed.
struct UninstallDesktopEntry {
    QHash<QString, QString> keys;

    // None when the bytes are not UTF-8 text or hold no "[Desktop Entry]" group.
    static std::optional<UninstallDesktopEntry> parse(const QByteArray& bytes);
    // The Exec arguments, unquoted by the entry rules; none when the quoting is broken.
    static std::optional<QStringList> splitExec(const QString& exec);

    QString value(const QString& key) const { return keys.value(key); }
    bool has(const QString& key) const { return keys.contains(key); }
    bool isTrue(const QString& key) const { return keys.value(key).trimmed() == QStringLiteral("true"); }
    // TryExec when absolute, else the first Exec argument; empty when neither names a program.
    QString program() const;
};

} // namespace talvorn
