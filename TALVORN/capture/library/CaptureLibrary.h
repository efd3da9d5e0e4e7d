#pragma once

#include "TALVORN/capture/library/CaptureItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <expected>
#include <memory>
#include <optional>

namespace talvorn {

class FileOps;
namespace platform {
class Pasteboard;
}

// Why the captures folder could not take a file: one sentence for the capture notice.
struct CaptureLibraryError {
    QString message;
};

// The captures folder: where new captures are written (never over an existing file), and its listing.
// Main thread.
class CaptureLibrary final : public QObject {
    Q_OBJECT

public:
    // The free-name rule stops at " 9999".
    static constexpr int highestNameNumber = 9999;
    static constexpr int maximumListedEntries = 5000;

    // No folder: the default one. `files` null: the real file calls.
    explicit CaptureLibrary(std::optional<QString> folder = std::nullopt, std::shared_ptr<FileOps> files = nullptr,
                            QObject* parent = nullptr);
    ~CaptureLibrary() override;

    // "TALVORN Captures" in the user's Pictures folder.
    static QString defaultFolder();
    // "yyyy-MM-dd 'at' HH.mm.ss" in local time, the same in every locale.
    static QString captureTimestamp(const QDateTime& date);
    // A base name safe for any file system; never empty ("Capture").
    static QString sanitizedCaptureFileName(const QString& text);

    const QString& folder() const { return m_folder; }
    // No folder: the default one. Lists the new folder when it differs.
    void setFolder(const std::optional<QString>& folder);
    const QList<CaptureItem>& items() const { return m_items; }
    // Lists the folder again, newest first.
    void reload();

    // Makes the folder when it is missing; fails when something else has its name or it cannot be made.
    std::expected<void, CaptureLibraryError> ensureFolder() const { return ensureFolder(m_folder); }
    static std::expected<void, CaptureLibraryError> ensureFolder(const QString& folder);
    // Writes `png` as a new picture named by `name`, or by `prefix` and the date, made unique with " 2",
    // " 3"… and created exclusively, so nothing is ever written over.
    std::expected<CaptureItem, CaptureLibraryError> makeCaptureURL(const QByteArray& png, const QString& prefix,
                                                                   const QDateTime& date,
                                                                   const std::optional<QString>& name = std::nullopt);
    // The writing half of makeCaptureURL, for any thread: makes `folder` when missing and answers the
    // new file's path.
    static std::expected<QString, CaptureLibraryError> writeNewCapture(const QString& folder, FileOps& files,
                                                                       const QByteArray& png, const QString& prefix,
                                                                       const QDateTime& date,
                                                                       const std::optional<QString>& name = std::nullopt);
    // The listed item at `path` after a reload, or one made from what is known.
    CaptureItem itemAt(const QString& path, const QDateTime& date, qint64 bytes);
    std::shared_ptr<FileOps> files() const { return m_files; }
    // Puts the capture on the clipboard: a PNG picture's bytes, and the file's address for every capture.
    // False when the clipboard refused it.
    static bool copyToPasteboard(const CaptureItem& item, platform::Pasteboard& pasteboard);

signals:
    void folderChanged();
    void itemsChanged();

private:
    QString m_folder;
    std::shared_ptr<FileOps> m_files;
    QList<CaptureItem> m_items;
};

} // namespace talvorn
