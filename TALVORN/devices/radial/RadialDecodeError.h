#pragma once

#include <QString>

namespace talvorn {

// Why a ring, a slice or a step could not be read from its stored form. Inside a settings record it
// only makes the record fall back to its default rings; nothing shows it to the user.
struct RadialDecodeError {
    QString message;
};

} // namespace talvorn
