#pragma once

#include <QtGlobal>

namespace talvorn {

// The state of an open file at one reading: its size, modification and status-change times. Any
// difference counts as activity (a change of permissions or owner moves the status-change time too).
struct AwakeFileSignature {
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 changedSeconds = 0;
    qint64 changedNanoseconds = 0;

    friend bool operator==(const AwakeFileSignature&, const AwakeFileSignature&) = default;
};

} // namespace talvorn
