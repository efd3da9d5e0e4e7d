#pragma once

#include <QString>

namespace talvorn {

// Why a record that crossed a process or file boundary could not be read: a full sentence for the log.
struct RecordError {
    QString message;
};

} // namespace talvorn
