#pragma once

#include "TALVORN/output/ArchiveError.h"
#include "TALVORN/output/FileToolFailure.h"

#include <QString>

#include <functional>
#include <variant>

namespace talvorn {

// A failure of the PDF tools; `message` is the sentence the user reads.
struct PDFToolError {
    enum class Kind {
        item,
        limit,
        unsupported,
        invalid,
        sourceChanged,
        output,
        range,
        name,
        targetNotMet,
        invalidOptions,
        optimizationUnavailable,
        cancelled,
    };

    Kind kind = Kind::output;
    QString message;

    // The failure of one source, named: the name's first 180 characters, ": ", then its message.
    static PDFToolError item(const QString& name, const QString& failure);
    static PDFToolError limit();
    static PDFToolError unsupported();
    static PDFToolError invalid();
    static PDFToolError sourceChanged();
    static PDFToolError output();
    static PDFToolError range();
    static PDFToolError name();
    static PDFToolError targetNotMet();
    static PDFToolError invalidOptions();
    static PDFToolError optimizationUnavailable();
    // Not a failure: the job's cancellation travelling the failures' road.
    static PDFToolError cancelled();
    // The failure of `kind` with its sentence; `item`, which needs a name, reads as `output`.
    static PDFToolError ofKind(Kind kind);

    bool isCancellation() const { return kind == Kind::cancelled; }
};

// What a PDF job ends with when it does not succeed.
using PDFToolFailure = FileToolFailure<PDFToolError>;

struct ArchiveProgress;
// Receives a running PDF job's reports on the engine's thread; it must not block.
using PDFToolProgress = std::function<void(const ArchiveProgress&)>;

} // namespace talvorn
