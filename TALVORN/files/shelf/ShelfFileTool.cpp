#include "TALVORN/files/shelf/ShelfFileTool.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>

namespace talvorn {

namespace {

QString acceptedKind(ShelfFileTool tool) {
    switch (tool) {
    case ShelfFileTool::images:
    case ShelfFileTool::screenshots:
        return QStringLiteral("JPEG or PNG images");
    case ShelfFileTool::videos:
        return QStringLiteral("MOV or MP4 videos");
    case ShelfFileTool::pdf:
        return QStringLiteral("PDF documents");
    case ShelfFileTool::zip:
        return QStringLiteral("local files and folders");
    case ShelfFileTool::ocr:
        return QStringLiteral("supported static images");
    case ShelfFileTool::rename:
        return QStringLiteral("regular local files");
    }
    return {};
}

bool suitsByExtension(const QString& path, ShelfFileTool tool) {
    const QString extension = QFileInfo(path).suffix().toLower();
    switch (tool) {
    case ShelfFileTool::images:
    case ShelfFileTool::screenshots:
        return extension == QLatin1String("jpg") || extension == QLatin1String("jpeg") || extension == QLatin1String("png");
    case ShelfFileTool::videos:
        return extension == QLatin1String("mov") || extension == QLatin1String("mp4");
    case ShelfFileTool::pdf:
        return extension == QLatin1String("pdf");
    case ShelfFileTool::ocr: {
        // Judged by the name alone, as the tool's chooser does: the file is not opened here.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
        return !extension.isEmpty() && type.name().startsWith(QLatin1String("image/"));
    }
    case ShelfFileTool::zip:
    case ShelfFileTool::rename:
        return true;
    }
    return false;
}

} // namespace

int fileLimit(ShelfFileTool tool) {
    switch (tool) {
    case ShelfFileTool::images:
        return 40;
    case ShelfFileTool::videos:
        return 8;
    case ShelfFileTool::pdf:
        return 20;
    case ShelfFileTool::zip:
    case ShelfFileTool::rename:
        return 200;
    case ShelfFileTool::ocr:
    case ShelfFileTool::screenshots:
        return 1;
    }
    return 0;
}

QString toolName(ShelfFileTool tool) {
    switch (tool) {
    case ShelfFileTool::images:
        return QStringLiteral("Image Tools");
    case ShelfFileTool::videos:
        return QStringLiteral("Video Tools");
    case ShelfFileTool::pdf:
        return QStringLiteral("PDF Tools");
    case ShelfFileTool::zip:
        return QStringLiteral("Archives");
    case ShelfFileTool::ocr:
        return QStringLiteral("OCR");
    case ShelfFileTool::rename:
        return QStringLiteral("Batch Rename");
    case ShelfFileTool::screenshots:
        return QStringLiteral("Screenshots");
    }
    return {};
}

ShelfToolHandoffError ShelfToolHandoffError::unsupported(ShelfFileTool tool) {
    return ShelfToolHandoffError{QStringLiteral("Select only %1, up to %2 at a time. Every selected item must be supported; "
                                                "text, links and other files are not skipped.")
                                     .arg(acceptedKind(tool))
                                     .arg(fileLimit(tool))};
}

ShelfToolHandoffError ShelfToolHandoffError::busy(ShelfFileTool tool) {
    return ShelfToolHandoffError{toolName(tool)
                                 + QStringLiteral(" cannot receive files right now. Finish or cancel its operation and "
                                                  "resolve any recovery or cleanup message, then try again.")};
}

ShelfToolHandoffError ShelfToolHandoffError::targetChanged() {
    return ShelfToolHandoffError{
        QStringLiteral("The receiving tool changed while this review was open. Open a new review before replacing its selection.")};
}

std::expected<void, ShelfToolHandoffError> checkSuitable(const QList<ShelfItem>& items, ShelfFileTool tool) {
    if (items.isEmpty() || items.size() > fileLimit(tool))
        return std::unexpected(ShelfToolHandoffError::unsupported(tool));
    for (const ShelfItem& item : items) {
        const ShelfFileReference* file = std::get_if<ShelfFileReference>(&item.payload);
        if (!file || !file->isValid() || (file->isDirectory && tool != ShelfFileTool::zip)
            || !suitsByExtension(file->lastKnownPath, tool))
            return std::unexpected(ShelfToolHandoffError::unsupported(tool));
    }
    return {};
}

std::expected<QFuture<void>, ShelfToolHandoffError> deliver(const ShelfToolReceiver& receiver, const QList<QUrl>& files,
                                                            const ShelfToolReceipt& receipt) {
    const ShelfToolState state = receiver.currentState ? receiver.currentState() : ShelfToolState{};
    if (receiver.revision != receipt.revision || state != receipt.state)
        return std::unexpected(ShelfToolHandoffError::targetChanged());
    const bool allFiles = std::ranges::all_of(files, [](const QUrl& url) { return url.isLocalFile(); });
    if (files.isEmpty() || files.size() > fileLimit(receiver.tool) || !allFiles)
        return std::unexpected(ShelfToolHandoffError::unsupported(receiver.tool));
    if (!receipt.state.isEnabled && receiver.enable)
        receiver.enable();
    const ShelfToolState now = receiver.currentState ? receiver.currentState() : ShelfToolState{};
    if (!now.isEnabled || !receiver.load)
        return std::unexpected(ShelfToolHandoffError::busy(receiver.tool));
    std::optional<QFuture<void>> loading = receiver.load(files);
    if (!loading)
        return std::unexpected(ShelfToolHandoffError::busy(receiver.tool));
    return *loading;
}

} // namespace talvorn
