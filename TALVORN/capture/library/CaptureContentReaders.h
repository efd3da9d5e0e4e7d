#pragma once

#include "TALVORN/capture/library/CaptureItem.h"
#include "TALVORN/vocabulary/OCRError.h"

#include <QString>
#include <chrono>
#include <expected>
#include <optional>
#include <stop_token>

namespace talvorn {

// Facts read out of a capture file for the library's views. Neither keeps state nor writes anything.
struct CaptureContentReaders {
    static constexpr qsizetype textLimit = 30000;
    static constexpr std::chrono::milliseconds textTimeLimit{120000};

    // The printed text of a picture, its lines joined by line feeds, at most 30,000 characters; empty
    // for a picture without text. Runs the recognition on the blocking-call runner under the shared
    // recognition gate and its time limit. Blocks the calling thread: call it off the main thread.
    static std::expected<QString, OCRError> readCaptureText(
        const QString& path, std::stop_token stop = {},
        std::chrono::milliseconds timeLimit = textTimeLimit);
    // The length of a recording in seconds; nothing for a picture (without opening it) or a recording
    // that cannot be read. Any thread.
    static std::optional<double> movieDuration(const CaptureItem& item);
    // The first `limit` characters, never splitting a surrogate pair.
    static QString cut(const QString& text, qsizetype limit);
};

} // namespace talvorn
