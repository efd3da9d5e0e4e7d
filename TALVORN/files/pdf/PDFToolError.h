#pragma once

#include "TALVORN/files/output/ArchiveError.h"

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

    bool isCancellation() const { return kind == Kind::cancelled; }
};

// What a PDF job ends with when it does not succeed: one of the PDF tools' own failures or one of the
// output layer's (a source that moved, a name taken, output left behind), or the job's cancellation.
struct PDFToolFailure {
    std::variant<PDFToolError, ArchiveError> error;
    QString message;

    PDFToolFailure(PDFToolError e) // NOLINT(google-explicit-constructor): a failure of either kind is one
        : error(e)
        , message(e.message)
    {
    }
    PDFToolFailure(ArchiveError e) // NOLINT(google-explicit-constructor)
        : error(e)
        , message(e.message)
    {
    }

    bool isCancellation() const
    {
        if (const auto* pdf = pdfError())
            return pdf->isCancellation();
        return archiveError()->isCancellation();
    }
    const PDFToolError* pdfError() const { return std::get_if<PDFToolError>(&error); }
    const ArchiveError* archiveError() const { return std::get_if<ArchiveError>(&error); }
    bool is(PDFToolError::Kind kind) const { return pdfError() && pdfError()->kind == kind; }
};

struct ArchiveProgress;
// Receives a running PDF job's reports on the engine's thread; it must not block.
using PDFToolProgress = std::function<void(const ArchiveProgress&)>;

} // namespace talvorn
