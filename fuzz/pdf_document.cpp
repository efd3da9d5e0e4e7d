// PDFs from outside, through the document check and the transparency walk: nothing crashes, an
// accepted document is within the page limits with checked geometry, and the walk answers or refuses
// within its budget.
#include "TALVORN/files/pdf/PDFDocument.h"
#include "TALVORN/files/pdf/PDFToolOptimizer.h"
#include "TALVORN/files/pdf/PDFToolRecords.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto document = talvorn::openCheckedPDF(bytes, talvorn::PDFToolLimits::sourceBytes);
    if (!document)
        return 0;
    require(document->pageCount() >= 1 && document->pageCount() <= talvorn::PDFToolLimits::maximumPages,
            "an accepted document has 1 to 200 pages", bytes);
    for (int i = 0; i < document->pageCount(); ++i)
        require(talvorn::checkPDFPageGeometry(document->geometry(i)).has_value(), "every accepted page passes the geometry check",
                bytes);
    (void)talvorn::PDFToolOptimizer::containsTransparency(*document);
    if (document->pageCount() <= 3) {
        for (int i = 0; i < document->pageCount(); ++i) {
            const auto single = document->pageDocument(i);
            if (single)
                require(talvorn::openCheckedPDF(*single, talvorn::PDFToolLimits::documentBytes).has_value(),
                        "a page copied out opens again on its own", bytes);
        }
    }
    return 0;
}
