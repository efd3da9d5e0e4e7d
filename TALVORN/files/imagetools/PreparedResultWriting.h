#pragma once

#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/ArchiveError.h"
#include "TALVORN/output/ArchiveFileSink.h"
#include "TALVORN/output/ArchiveOutputWriter.h"
#include "TALVORN/output/ArchiveRecords.h"

#include <QString>

#include <expected>
#include <functional>

namespace talvorn {

// Writes every prepared result of a batch as its own file in the open output folder: exactly the bytes
// that were previewed and compared, nothing encoded again, each with its source's quarantine mark.
// Reports `phase` before each file and stops with `cancelled` once the job is cancelled. The image
// and video tools' exports share it; a result has a `name`, its `data` and its `quarantine`.
template <typename Failure, typename Results>
std::expected<void, Failure> writePreparedResults(ArchiveOutputWriter& writer, const Results& results, const QString& phase,
                                                  const ArchiveCancellation& cancellation,
                                                  const std::function<void(const ArchiveProgress&)>& progress,
                                                  const Failure& cancelled)
{
    const qsizetype count = results.size();
    for (qsizetype i = 0; i < count; ++i) {
        const auto& result = results.at(i);
        if (isCancelled(cancellation))
            return std::unexpected(cancelled);
        if (progress)
            progress(ArchiveProgress{phase, result.name, i, count, 0});
        auto written = writer.writeFile(result.name, [&](ArchiveFileSink& sink) -> std::expected<void, ArchiveError> {
            if (auto marked = sink.applyQuarantine(result.quarantine); !marked)
                return marked;
            return sink.write(result.data);
        });
        if (!written)
            return std::unexpected(written.error());
    }
    return {};
}

} // namespace talvorn
