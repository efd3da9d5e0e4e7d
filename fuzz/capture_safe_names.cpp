// Names typed by the user or taken from an imported file: whatever the text, the safe base name is
// never empty, never hidden, holds no separator and fits one file name with the longest suffix.
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::CaptureLibrary;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    const QString suffix = QStringLiteral(" — Edited 9999.mp4");
    const QString name = CaptureLibrary::fittedBaseName(CaptureLibrary::sanitizedCaptureFileName(text), suffix);
    require(!name.isEmpty(), "a safe name is never empty", bytes);
    require(!name.startsWith(QLatin1Char('.')), "a safe name is never hidden", bytes);
    require(!name.contains(QLatin1Char('/')) && !name.contains(QChar(0)), "a safe name holds no separator", bytes);
    require((name + suffix).toUtf8().size() <= 255, "a safe name fits one file name with its suffix", bytes);
    return 0;
}
