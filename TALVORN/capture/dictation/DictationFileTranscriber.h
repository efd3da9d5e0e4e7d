#pragma once

#include "TALVORN/capture/dictation/DictationPreferences.h"
#include "TALVORN/output/ArchiveCancellation.h"

#include <QDateTime>
#include <QString>
#include <expected>
#include <functional>
#include <optional>
#include <variant>

namespace talvorn {

namespace platform {
class SpeechRecognizer;
} // namespace platform

// The states of a file job: working since a moment with the part heard so far (0…1), done with its
// text, or failed with the message to show.
struct DictationFileWorking {
    QDateTime since;
    double progress = 0;
    bool operator==(const DictationFileWorking&) const = default;
};
struct DictationFileDone {
    QString text;
    bool operator==(const DictationFileDone&) const = default;
};
struct DictationFileFailed {
    QString message;
    bool operator==(const DictationFileFailed&) const = default;
};

// One sound or video file being transcribed, as the dictation page shows it.
struct DictationFileJob {
    using Working = DictationFileWorking;
    using Done = DictationFileDone;
    using Failed = DictationFileFailed;

    QString name;
    std::variant<Working, Done, Failed> state;
    std::optional<double> duration;
    bool operator==(const DictationFileJob&) const = default;
};

// Turns the sound of a file into finished text with the recogniser on this computer: the file's first
// sound track is decoded straight to the recogniser's format (a video's sound included), heard whole,
// and finished with the dictation text rules that apply to files (fillers, vocabulary, tidying).
// Blocking: run off the main thread.
namespace DictationFileTranscriber {

struct Failure {
    enum class Kind { unavailable, noSound, unreadable, nothingHeard, cancelled } kind = Kind::unreadable;
    // For unavailable: the sentence itself.
    QString text;
    bool operator==(const Failure&) const = default;
    QString description() const;
};

// `locale` is the settings' language, or the system's when none is chosen.
std::expected<QString, Failure> transcribe(const QString& path, const DictationPreferences& preferences,
                                           const QString& locale, platform::SpeechRecognizer& speech,
                                           const ArchiveCancellation& cancellation = {},
                                           const std::function<void(double)>& progress = {});

} // namespace DictationFileTranscriber

} // namespace talvorn
