#pragma once

#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/ArchiveError.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

namespace talvorn::files {

// The kind of file a rule matches, told by the file's extension. Its text is both the title and the
// stored form.
enum class FileRuleKind { any, image, video, audio, pdf, text, archive };
inline constexpr FileRuleKind allFileRuleKinds[] = {FileRuleKind::any,   FileRuleKind::image, FileRuleKind::video,
                                                     FileRuleKind::audio, FileRuleKind::pdf,   FileRuleKind::text,
                                                     FileRuleKind::archive};
QString fileRuleKindText(FileRuleKind kind);
std::optional<FileRuleKind> fileRuleKindFromText(const QString& text);
// Whether a file of this name is of the kind, by the extension alone: looking inside would open the
// file by its path.
bool fileRuleKindMatches(FileRuleKind kind, const QString& fileName);

// What a rule does to each matching file. Its text is both the title and the stored form.
enum class FileRuleAction { copy, move, rename, archive, optimize, tag };
inline constexpr FileRuleAction allFileRuleActions[] = {FileRuleAction::copy,    FileRuleAction::move,
                                                         FileRuleAction::rename,  FileRuleAction::archive,
                                                         FileRuleAction::optimize, FileRuleAction::tag};
QString fileRuleActionText(FileRuleAction action);
std::optional<FileRuleAction> fileRuleActionFromText(const QString& text);
// Copy, Move, Create ZIP and Optimize Image make something in the output folder.
bool fileRuleActionWritesOutput(FileRuleAction action);

// A stored folder reference a rule can use: an absolute path of at most 8,192 bytes, a folder's stamp
// and a reference of 1 to 65,536 bytes. The folder itself is checked again when it is opened.
bool isUsableRuleFolder(const ArchiveDestination& folder);

// One tidy-up job for one folder: which files right inside it match, and what happens to each.
struct FileRule {
    static constexpr qsizetype maxTextBytes = 120;
    static constexpr int maxExtensions = 20;
    static constexpr qint64 maxKiB = 131072;
    static constexpr qint64 maxDays = 36500;
    static constexpr qint64 maxEdge = 24000;
    static constexpr qsizetype maxFolderPathBytes = 8192;

    QUuid id = QUuid::createUuid();
    // Renewed at every save; what a handled file is recorded against.
    QUuid revision = QUuid::createUuid();
    QString name = QStringLiteral("New File Rule");
    std::optional<ArchiveDestination> source;
    std::optional<ArchiveDestination> destination;
    QString nameContains;
    // Without dots, separated by commas.
    QString extensions;
    QString requiredTag;
    FileRuleKind kind = FileRuleKind::any;
    qint64 minimumKiB = 0;
    qint64 maximumKiB = maxKiB;
    qint64 olderThanDays = 0;
    FileRuleAction action = FileRuleAction::copy;
    QString prefix;
    QString suffix;
    QString addedTag;
    qint64 imageQuality = 85;
    qint64 imageMaxEdge = 2048;

    // A new rule with fresh identities.
    static FileRule newRule() { return FileRule{}; }

    // None for a valid rule, else the sentence of the first check it fails.
    std::optional<QString> validationMessage() const;
    // The extensions written, each trimmed and lower-cased, duplicates once; a blank piece between
    // commas stays as an empty member, which the check refuses.
    QSet<QString> extensionSet() const;
    // The name a matching file's output gets: prefix, stem, suffix, extension, then ".zip" or
    // ".optimized.jpg"; a tag keeps the name. Fails when the name is not one safe file name.
    std::expected<QString, ArchiveError> outputName(const QString& sourceName) const;

    friend bool operator==(const FileRule&, const FileRule&) = default;
};

} // namespace talvorn::files
