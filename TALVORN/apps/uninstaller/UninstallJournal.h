#pragma once

#include "TALVORN/apps/uninstaller/UninstallJournaling.h"
#include "TALVORN/output/PrivateFileStore.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

namespace talvorn {

// The record of the last removal: "library-v1.json" in the data folder's "TALVORN/Uninstaller",
// kept by the private file store (private folder, lock, atomic replacement, revision).
// A write is accepted only after a successful read and only over the file that was read or last
// written, so a record that cannot be read is never overwritten.
class UninstallJournal final : public UninstallJournaling {
public:
    static constexpr qint64 byteLimit = 1'048'576;
    static constexpr int resultLimit = 80;
    static constexpr qint64 textLimit = 8'192;

    explicit UninstallJournal(std::unique_ptr<PrivateFileStore> storage);
    // The store in `<dataFolder>/TALVORN/Uninstaller`; nothing is created yet.
    static std::unique_ptr<UninstallJournal> makeDefault(const QString& applicationSupport);
    // The journal's store in `folder`: the file every version has kept there.
    static std::unique_ptr<PrivateFileStore> makeStore(const QString& folder);

    std::expected<std::optional<UninstallReport>, UninstallError> load() override;
    std::expected<void, UninstallError> save(const std::optional<UninstallReport>& report) override;

    static std::expected<void, UninstallError> validate(const UninstallReport& report);
    // The record's bytes: {"version":1} with "report" when one is given.
    static QByteArray encode(const std::optional<UninstallReport>& report);
    // The report of a record's bytes; `journal` for anything but a valid version-1 record.
    static std::expected<std::optional<UninstallReport>, UninstallError> decode(const QByteArray& bytes);

private:
    std::unique_ptr<PrivateFileStore> m_storage;
    std::mutex m_mutex;
    std::optional<PrivateFileStore::Revision> m_revision;
    bool m_loaded = false;
    std::atomic<bool> m_busy = false;
};

} // namespace talvorn
