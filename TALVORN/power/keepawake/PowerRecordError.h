#pragma once

#include <QString>

namespace talvorn {

// Why a stored or exchanged keep-awake record could not be read; a full sentence.
struct PowerRecordError {
    QString message;
};

} // namespace talvorn
