#pragma once

#include "TALVORN/clipboard/controller/ClipboardImageForm.h"

#include <QString>

namespace talvorn {

// The stored file of one clipboard image: its name in the store's image folder and its form.
struct ClipboardImageFile {
    QString name;
    ClipboardImageForm form = ClipboardImageForm::plain;

    friend bool operator==(const ClipboardImageFile&, const ClipboardImageFile&) = default;
};

} // namespace talvorn
