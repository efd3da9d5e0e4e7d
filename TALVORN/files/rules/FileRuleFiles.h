#pragma once

#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/files/rules/FileRuleBook.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <memory>

namespace talvorn {
class ArchiveWorkingNames;
class FileOps;
}

namespace talvorn::files {

// Everything of File Rules that reads or changes the user's files, behind one seam so the engine can
// be tested without a disk.
class FileRuleFileOperating {
public:
    virtual ~FileRuleFileOperating() = default;
    // Lists the rule's folder, matches its files, names their outputs and finds conflicts; changes
    // nothing. `receipts` are the book's handled-file records, `now` the time the age filter counts from.
    virtual std::expected<FileRuleSimulation, FileRuleError> simulate(const FileRule& rule, const QSet<QString>& receipts,
                                                                      const QDateTime& now,
                                                                      const ArchiveCancellation& cancellation) = 0;
    // Fails when the file can no longer run exactly as simulated.
    virtual std::expected<void, FileRuleError> recheck(const FileRuleCandidate& candidate, const FileRule& rule) = 0;
    // Carries out the rule's action on one file, never replacing anything; answers the receipt to
    // record for the file's state afterwards.
    virtual std::expected<QString, FileRuleError> perform(const FileRuleCandidate& candidate, const FileRule& rule,
                                                          const ArchiveCancellation& cancellation) = 0;
    // The stored reference of a folder the user picked.
    virtual std::expected<ArchiveDestination, FileRuleError> folderReference(const QString& path) = 0;
};

// The attribute Linux file managers keep tags in: a comma-separated list of names.
inline constexpr const char* fileTagsAttribute = "user.xdg.tags";

// The SHA-256 (lower-case hex) over the file's stamp, the rule's revision, its source folder and the
// file's name: one version of one file for one revision of the rule.
QString handledFileReceipt(const FileRule& rule, const QString& name, const ArchiveStamp& stamp);
// The tag list a stored attribute holds; an empty value holds none.
QStringList fileTagsFromAttribute(const QByteArray& value);
// Case- and accent-blind form of a text, for the name filter, the tag filter and output conflicts.
QString foldedRuleText(const QString& text);

// On Linux: folders opened by descriptor without following links, `statx` stamps, `renameat2` with
// RENAME_NOREPLACE, tags in `user.xdg.tags`, and the output layer's writer for new files.
class FileRuleFiles final : public FileRuleFileOperating {
public:
    static constexpr int maxEntries = 1000;
    static constexpr int maxMatches = 200;
    static constexpr qint64 maxFileBytes = 134'217'728;
    static constexpr qint64 maxTotalBytes = 536'870'912;
    static constexpr int maxTags = 100;
    static constexpr qsizetype maxTagBytes = 512;
    static constexpr qint64 maxTagAttributeBytes = 65'536;
    static constexpr qint64 maxImageBytes = 33'554'432;

    // Renames `from` in one open folder to `to` in another (or the same), never replacing; answers
    // 0 or the errno.
    using MoveCall = std::function<int(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to)>;

    // `workingNames`, when given, notes each output's hidden name before it is made, so the next start
    // clears what a killed Copy, Optimize or ZIP rule left in the destination.
    explicit FileRuleFiles(std::shared_ptr<FileOps> ops = nullptr, MoveCall move = {},
                           std::shared_ptr<const ArchiveWorkingNames> workingNames = nullptr);

    std::expected<FileRuleSimulation, FileRuleError> simulate(const FileRule& rule, const QSet<QString>& receipts,
                                                              const QDateTime& now,
                                                              const ArchiveCancellation& cancellation) override;
    std::expected<void, FileRuleError> recheck(const FileRuleCandidate& candidate, const FileRule& rule) override;
    std::expected<QString, FileRuleError> perform(const FileRuleCandidate& candidate, const FileRule& rule,
                                                  const ArchiveCancellation& cancellation) override;
    std::expected<ArchiveDestination, FileRuleError> folderReference(const QString& path) override;

private:
    struct Folder;
    std::expected<std::unique_ptr<Folder>, FileRuleError> open(const ArchiveDestination& reference) const;
    std::expected<void, FileRuleError> verify(const Folder& folder) const;
    std::expected<void, FileRuleError> requireFreeName(const Folder& folder, const QString& name) const;
    std::expected<QStringList, FileRuleError> tagsOf(int folder, const QString& name, bool* unsupported) const;
    std::expected<void, FileRuleError> checkCandidate(const FileRuleCandidate& candidate, const FileRule& rule,
                                                      const Folder& source, const Folder* destination) const;
    std::expected<void, FileRuleError> verifyUnchanged(const FileRuleCandidate& candidate, const Folder& source) const;
    // The rule's folders, opened again from their references.
    struct Opened {
        std::unique_ptr<Folder> source;
        std::unique_ptr<Folder> destination; // only for an action that writes output there
    };
    std::expected<Opened, FileRuleError> openFolders(const FileRule& rule) const;
    // The rule's folders opened and the candidate checked in them: what a recheck and a run do first.
    std::expected<Opened, FileRuleError> openChecked(const FileRuleCandidate& candidate, const FileRule& rule) const;
    std::expected<QString, FileRuleError> moveFile(const FileRuleCandidate& candidate, const FileRule& rule,
                                                   const Folder& source, const Folder& target) const;
    std::expected<QString, FileRuleError> addTag(const FileRuleCandidate& candidate, const FileRule& rule,
                                                 const Folder& source) const;
    std::expected<QString, FileRuleError> writeOutput(const FileRuleCandidate& candidate, const FileRule& rule,
                                                      const Folder& source, const ArchiveCancellation& cancellation) const;

    std::shared_ptr<FileOps> m_ops;
    MoveCall m_move;
    std::shared_ptr<const ArchiveWorkingNames> m_workingNames;
};

} // namespace talvorn::files
