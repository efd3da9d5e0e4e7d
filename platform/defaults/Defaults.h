#pragma once

#include "platform/PlatformError.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn::platform {

// The user-defaults domain of the application: typed values under "talvorn." keys.
//
// A value is one of these kinds, kept as stored (a value of another kind than the caller asks for
// counts as absent or unreadable, exactly as the callers' records expect):
//   QByteArray (data: JSON-encoded records), QString, bool, qint64 (integer), double,
//   QVariantList (array of values of these kinds), QVariantMap (dictionary of them).
//
// Threading: every operation may be called from any thread (the hang watchdog writes from its own).
// Durability: setValue and remove are committed before they return, so a killed process right after
// them loses nothing (a power cut may lose only the last writes), and another process sees the key at
// once. Every write answers whether it was stored: a caller with a sentence of its own for a failed save
// shows that; the backend logs each distinct failure once, so a caller without one may ignore the answer.
class Defaults {
public:
    virtual ~Defaults() = default;

    // The stored value, or nothing when the key is absent.
    virtual std::optional<QVariant> value(const QString& key) const = 0;
    virtual std::expected<void, PlatformError> setValue(const QString& key, const QVariant& value) = 0;
    virtual std::expected<void, PlatformError> remove(const QString& key) = 0;

    // The whole domain at once, for transactions that must see or replace every key together.
    virtual QVariantMap persistentDomain() const = 0;
    virtual std::expected<void, PlatformError> setPersistentDomain(const QVariantMap& domain) = 0;

    // Flushes and re-reads; fails with a sentence when the domain cannot be written or read.
    virtual std::expected<void, PlatformError> synchronize() = 0;

    // Makes every committed write survive a power cut as well, before a caller records elsewhere that
    // it happened (the settings import says "applied" only after this). A store whose writes are
    // already on disk when they return has nothing more to do.
    virtual std::expected<void, PlatformError> makeDurable() { return synchronize(); }

    // Sentences for the user about what opening the domain found and did (a damaged store kept
    // aside, a newer one only read, an earlier file that could not be imported); empty when all went
    // well. Shown from the start; a notice whose fault is over (the database could be opened after
    // all) is withdrawn, and the save observer is told.
    virtual QStringList notices() const { return {}; }

    // Why changes made here are held in memory only (a full disk, a read-only file or folder, a
    // folder in the database's place); nothing while every change is saved.
    virtual std::optional<PlatformError> unsavedChanges() const { return std::nullopt; }
    // Writes the changes held in memory again; succeeds when none are left.
    virtual std::expected<void, PlatformError> saveUnsavedChanges() { return {}; }
    // The changes held in memory, by key: the value to write, or nothing for a removal; empty while
    // every change is saved. What a quit that cannot ask keeps aside for the next start.
    virtual QMap<QString, std::optional<QVariant>> unsavedValues() const { return {}; }
    // The caller kept `values` (as unsavedValues() gave them) in `where`, for the next start to apply:
    // an end that still cannot write them says so, rather than that they are lost.
    virtual void keptAside(const QMap<QString, std::optional<QVariant>>& values, const QString& where) {
        (void)values;
        (void)where;
    }
    // Called, on the thread that wrote, whenever unsavedChanges() may have changed. One observer at
    // a time; once replaced or cleared it is never called again, so its owner may then go.
    virtual void setSaveObserver(std::function<void()> observer) { (void)observer; }

    // Typed reads: nothing when the key is absent or holds another kind.
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<qint64> integer(const QString& key) const;
    std::optional<QVariantList> array(const QString& key) const;

    // The value in its stored kind: every integer type becomes qint64, float becomes double, a string
    // list becomes an array of strings, a hash becomes a dictionary, nested containers likewise.
    // Nothing for a value of any other kind (or an unsigned one beyond qint64), which no backend stores.
    static std::optional<QVariant> normalized(const QVariant& value);
};

} // namespace talvorn::platform
