#pragma once

#include <QString>

namespace talvorn {

// Why a stored or exchanged window-management record could not be read; a full sentence.
struct WindowRecordError {
    QString message;
};

} // namespace talvorn
