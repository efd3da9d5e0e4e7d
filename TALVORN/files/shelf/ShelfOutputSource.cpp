#include "TALVORN/files/shelf/ShelfOutputSource.h"

#include <QCoreApplication>

namespace talvorn {

ShelfOutputError ShelfOutputError::sourceChanged() {
    return {Case::sourceChanged, QCoreApplication::translate("ShelfOutputError",
                                                             "The completed output or its tool changed. Finish any "
                                                             "operation and open a new Add to Shelf review.")};
}

ShelfOutputError ShelfOutputError::destinationChanged() {
    return {Case::destinationChanged,
            QCoreApplication::translate("ShelfOutputError", "Shelf changed while this review was open. Open a new "
                                                            "review and choose the collection again.")};
}

ShelfOutputError ShelfOutputError::noCollection() {
    return {Case::noCollection,
            QCoreApplication::translate("ShelfOutputError", "Create a collection in Shelf before adding this output.")};
}

ShelfOutputSource::ShelfOutputSource(ShelfFileTool tool, std::function<std::optional<ArchiveOutput>()> currentOutput)
    : m_tool(tool), m_currentOutput(std::move(currentOutput)) {}

ShelfOutputSource::~ShelfOutputSource() {
    QObject::disconnect(m_observation);
}

std::expected<ShelfOutputReceipt, ShelfOutputError> ShelfOutputSource::receipt() const {
    const std::optional<ArchiveOutput> output = currentOutput();
    if (!output || !output->url.isLocalFile())
        return std::unexpected(ShelfOutputError::sourceChanged());
    return ShelfOutputReceipt{m_revision, *output};
}

std::expected<void, ShelfOutputError> ShelfOutputSource::verify(const ShelfOutputReceipt& receipt) const {
    if (receipt.revision != m_revision)
        return std::unexpected(ShelfOutputError::sourceChanged());
    const std::optional<ArchiveOutput> output = currentOutput();
    if (!output || !(*output == receipt.output))
        return std::unexpected(ShelfOutputError::sourceChanged());
    return {};
}

} // namespace talvorn
