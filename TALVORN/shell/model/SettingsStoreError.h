#pragma once

#include <QString>

namespace talvorn {

// Why a saved setting could not be read; a full sentence. The saved value is left as it is.
struct SettingsStoreError {
    QString message;
};

} // namespace talvorn
