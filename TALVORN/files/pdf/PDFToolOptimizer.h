#pragma once

#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/files/pdf/PDFToolError.h"
#include "TALVORN/files/pdf/PDFToolRecords.h"

#include <QByteArray>

#include <expected>
#include <optional>

namespace talvorn {

class PDFDocument;

// Where the re-encoder's settings come from: a record of the "Reduce File Size" filter's shape (image
// compression, resolution and largest edge). Missing or malformed settings make image optimisation
// unavailable, never guessed.
class PDFReencoderSettingsSource {
public:
    virtual ~PDFReencoderSettingsSource() = default;
    // The settings record's bytes, or none when it cannot be read.
    virtual std::optional<QByteArray> read() const = 0;
};

// The settings this program ships: JPEG compression, 144 dpi, at most 2,400 pixels.
class BuiltInReencoderSettings final : public PDFReencoderSettingsSource {
public:
    std::optional<QByteArray> read() const override;
};

// Re-encodes the images of an assembled PDF toward a size target without touching its text or page
// geometry, and proves that after every attempt. Stateless; runs on the caller's (the engine's) thread.
namespace PDFToolOptimizer {

struct Result {
    QByteArray data;
    PDFToolQuality quality = PDFToolQuality::original;
    std::optional<QString> note;
};

inline constexpr int scanBudget = 20'000;
inline constexpr qint64 settingsBytes = 65'536;
inline constexpr int jpegQuality = 85;
inline constexpr int screenQuality = 70;
inline constexpr double screenResolution = 144.0;
inline constexpr int screenSizeMax = 2400;

QString transparencyNote();

std::expected<Result, PDFToolError> optimize(const QByteArray& data, const PDFToolOptions& options,
                                             const PDFReencoderSettingsSource& settings,
                                             const PDFToolProgress& progress,
                                             const ArchiveCancellation& cancellation = {});

// Whether any image, soft mask or stencil in the document makes it transparent. Steps are spent on
// dictionaries, arrays and streams only; the numbers and names inside them cost nothing, so a long
// font width array never exhausts the budget. Over budget: `output`.
std::expected<bool, PDFToolError> containsTransparency(const PDFDocument& document,
                                                       const ArchiveCancellation& cancellation = {});

} // namespace PDFToolOptimizer

} // namespace talvorn
