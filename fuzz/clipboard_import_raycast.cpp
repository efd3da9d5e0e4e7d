// The clipboard records of a Raycast export, one record a line: "category<TAB>text".
#include "TALVORN/clipboard/store/ClipboardImporter.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

// Turns each input line into a record, runs the Raycast preview over the whole list and checks
// that its totals add up.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<talvorn::RaycastExportRecord> records;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Only the first tab splits. Without one, indexOf gives -1, so mid(0) takes the whole line
        // as text and the category stays null.
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        records.append({line.mid(tab + 1), tab < 0 ? QString() : line.left(tab), std::nullopt});
    }
    const auto preview = talvorn::ClipboardImporter::raycastPreview(records, 700'000'000);
    require(preview.items.size() + preview.unsupported == records.size(), "every record is taken or counted", text.toUtf8());
    require(preview.imagesLeftBehind == 0, "an export leaves no images behind");
    return 0;
}
