#pragma once

#include <QString>

namespace talvorn {

// A failure of the image tools; `message` is the sentence the user reads.
struct ImageToolError {
    enum class Kind { invalidOptions, item, limit, unsupported, decode, encode, alpha, changed, targetNotMet, outputLimit, cancelled };

    Kind kind = Kind::unsupported;
    QString message;

    // Options refused before a job starts; the message is the options' own validation message.
    static ImageToolError invalidOptions(const QString& validationMessage);
    // The failure of one input, named: the name's first 180 characters, ": ", then the failure's message.
    static ImageToolError item(const QString& name, const QString& failure);
    static ImageToolError limit();
    static ImageToolError unsupported();
    static ImageToolError decode();
    static ImageToolError encode();
    static ImageToolError alpha();
    static ImageToolError changed();
    static ImageToolError targetNotMet();
    // A prepared batch past its memory limit; the size searches take it as "too large".
    static ImageToolError outputLimit();
    // Not a failure: the job's cancellation travelling the failures' road.
    static ImageToolError cancelled();

    bool isCancellation() const { return kind == Kind::cancelled; }
};

} // namespace talvorn
