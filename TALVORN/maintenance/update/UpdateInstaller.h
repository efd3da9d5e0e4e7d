#pragma once

#include "TALVORN/maintenance/update/AppInfo.h"
#include "TALVORN/maintenance/update/Release.h"
#include "TALVORN/maintenance/update/UpdateFailure.h"
#include "TALVORN/maintenance/update/UpdateSignature.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

namespace talvorn {

// Decides whether a downloaded release may replace the running copy, and prepares the swap. The
// updatable copy is a portable build folder (`app-info.json` at its top); a packaged install is never
// replaced. Verification and staging block (a whole-archive read, a digest, an unpacking) and run off
// the main thread; the rest is quick.
class UpdateInstaller final {
public:
    static inline const QString applicationID = QStringLiteral("app.talvorn.mac");
    static inline const QString releaseKeyID = QStringLiteral("talvorn-release-2026-09");
    // The download's own limit bounds the archive held in memory.
    static constexpr qint64 largestArchive = qint64(1) << 30;

    // A verified, unpacked update ready to be swapped in.
    struct Staged {
        QString app;
        QString version;
        qint64 build = 0;
        // The program inside the folder, relative to it.
        QString executable;
        friend bool operator==(const Staged&, const Staged&) = default;
    };

    // The detached command that swaps the staged copy in once this process has ended.
    struct SwapCommand {
        QString program;
        QStringList arguments;
    };

    // The keys compiled into this build.
    UpdateInstaller();
    // Tests sign their releases with keys of their own.
    static UpdateInstaller withKeysForTesting(QList<UpdateTrustedKey> keys);

    const QList<UpdateTrustedKey>& trustedKeys() const { return m_keys; }
    // The release names a key this build trusts, which is a valid public key.
    bool trusts(const Release& release) const;

    // Where the running copy lies decides whether it can replace itself: an AppImage's mount is a
    // temporary copy; a folder TALVORN may not write, or a copy it may not remove, cannot be replaced.
    static std::expected<void, UpdateFailure> checkReplaceable(const QString& app, const QString& appImageMount = {});
    // Key, size, SHA-256 and Ed25519 signature over exactly the downloaded bytes. The file is read,
    // never mapped: a file cut short under a mapping would kill the process.
    std::expected<void, UpdateFailure> verify(const QString& archive, const Release& release) const;
    // Unpacks the archive into a fresh `staging` folder (nothing may land outside it) and checks the
    // one application folder in it: identity, build, signed manifest, and a program this computer runs.
    std::expected<Staged, UpdateFailure> stage(const QString& archive, const Release& release,
                                               const QString& staging) const;
    // The folder's items are exactly those of its signed manifest, and no link leads out of it.
    std::expected<void, UpdateFailure> checkCodeSignature(const QString& app) const;
    // The folder's program is an ELF for this machine whose interpreter exists here.
    static std::expected<void, UpdateFailure> assessWithGatekeeper(const QString& app, const QString& executable);

    // "TALVORN 2.3" in the Trash's files, or with the time after it when that name is taken; `trash`
    // is the Trash folder (holding files/ and info/).
    static QString backupLocation(const QString& trash, const QString& version, const QDateTime& now);
    // The user's freedesktop Trash.
    static QString userTrash();
    // The `.trashinfo` text for an item moved to the Trash from `original` at `when`.
    static QString trashInfo(const QString& original, const QDateTime& when);
    // `/bin/sh -c` with a fixed script; every path reaches it only as a positional parameter.
    static SwapCommand swapCommand(const Staged& staged, qint64 processID, const QString& current,
                                   const QString& backup, const QString& trash, const QDateTime& now);
    static QString swapScript();

private:
    explicit UpdateInstaller(QList<UpdateTrustedKey> keys);
    QList<UpdateTrustedKey> m_keys;
};

} // namespace talvorn
