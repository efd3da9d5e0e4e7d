#pragma once

#include <QString>

namespace talvorn {

// A failure of the image tools; `message` is the sentence the user reads.
struct ImageToolError {
    enum class Kind { limit, unsupported, decode, encode, cancelled };

    Kind kind = Kind::unsupported;
    QString message;

    static ImageToolError limit();
    static ImageToolError unsupported();
    static ImageToolError decode();
    static ImageToolError encode();
};

} // namespace talvorn
