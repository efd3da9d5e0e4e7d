#pragma once

#include "TALVORN/vocabulary/ShelfFileReference.h"

#include <QMimeData>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace talvorn {

class ShelfFileAccessing;

// What a Shelf file item offers when dragged out: its location as a URI list and as plain text,
// looked up from the reference only when the receiving program asks. The look-up runs on the thread
// pool and the asking (main) thread waits for it at most `resolveTimeout`; a file that no longer
// matches its reference, or a look-up that does not answer in time, delivers nothing.
class ShelfFileDrag final : public QMimeData {
public:
    static constexpr std::chrono::milliseconds resolveTimeout{2'000};

    ShelfFileDrag(QList<ShelfFileReference> references, std::shared_ptr<ShelfFileAccessing> files,
                  std::chrono::milliseconds timeout = resolveTimeout);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    // The resolved files' URLs; the first request pays for the look-up, later ones reuse it.
    const QList<QUrl>& resolved() const;

    QList<ShelfFileReference> m_references;
    std::shared_ptr<ShelfFileAccessing> m_files;
    std::chrono::milliseconds m_timeout;
    mutable std::optional<QList<QUrl>> m_resolved;
};

} // namespace talvorn
