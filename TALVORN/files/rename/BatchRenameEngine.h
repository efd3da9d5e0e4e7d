#pragma once

#include "TALVORN/files/rename/RenamePlanning.h"
#include "TALVORN/files/rename/RenameRecordStore.h"
#include "TALVORN/files/rename/SystemRenameFiles.h"

#include <QString>
#include <QStringList>
#include <expected>
#include <memory>
#include <optional>
#include <stop_token>

namespace talvorn::files {

// The rename work the controller asks for, each call blocking on the controller's one worker. The
// engine below is the one implementation; tests put a slower or failing one in its place.
class BatchRenaming {
public:
    virtual ~BatchRenaming() = default;
    virtual std::expected<RenamePreview, RenameError> preview(const QStringList& paths, const RenameOptions& options,
                                                              std::stop_token stop) = 0;
    virtual std::expected<RenameReceipt, RenameError> apply(const RenamePreview& preview, std::stop_token stop) = 0;
    virtual std::expected<RenameReceipt, RenameError> undo(const RenameReceipt& record, std::stop_token stop) = 0;
    virtual std::expected<std::optional<RenameReceipt>, RenameError> loadRecord() const = 0;
    virtual std::expected<void, RenameError> clearRecord() = 0;
    virtual std::expected<void, RenameError> exportRecord(const QString& destination, std::stop_token stop) = 0;
};

// All the work of batch rename: a preview of up to 200 files, applying it with every step recorded
// before and after it happens, putting the old names back from the record, and the record itself.
// Each call blocks until done; the caller runs them one at a time on one worker (the engine keeps
// nothing between calls: the last batch is only the record file).
class BatchRenameEngine final : public BatchRenaming {
public:
    BatchRenameEngine(RenameRecordStore store, std::unique_ptr<RenameFileOperating> files);

    static QString severalFilesMessage();

    std::expected<RenamePreview, RenameError> preview(const QStringList& paths, const RenameOptions& options,
                                                      std::stop_token stop = {}) override;
    // Once the record is first written, never fails: every later problem is in the record returned.
    std::expected<RenameReceipt, RenameError> apply(const RenamePreview& preview, std::stop_token stop = {}) override;
    // Only `record`'s id is used; the rest comes from the record file. Fails only before a file is touched.
    std::expected<RenameReceipt, RenameError> undo(const RenameReceipt& record, std::stop_token stop = {}) override;
    std::expected<std::optional<RenameReceipt>, RenameError> loadRecord() const override;
    std::expected<void, RenameError> clearRecord() override;
    // The record file's exact bytes, so that even a record that can't be read can be looked at;
    // replaces what stands at `destination`.
    std::expected<void, RenameError> exportRecord(const QString& destination, std::stop_token stop = {}) override;

    const RenameRecordStore& store() const { return m_store; }

private:
    RenameOutcome outcomeOf(const RenameEntry& entry) const;

    RenameRecordStore m_store;
    std::unique_ptr<RenameFileOperating> m_files;
};

} // namespace talvorn::files
