#pragma once

#include <QString>

namespace talvorn {

// Why a stored shortcut record could not be decoded; the message is a full sentence.
struct ShortcutRecordError {
    QString message;
};

} // namespace talvorn
