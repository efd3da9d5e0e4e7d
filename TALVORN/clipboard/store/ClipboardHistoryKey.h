#pragma once

#include <QByteArray>

namespace talvorn {

// The 256-bit AES key that seals long-kept clipboard history. It lives only in the user's keyring and,
// while the application runs, in the memory of whoever asked for it.
struct ClipboardHistoryKey {
    static constexpr qsizetype byteCount = 32;

    QByteArray bytes;

    friend bool operator==(const ClipboardHistoryKey&, const ClipboardHistoryKey&) = default;
};

} // namespace talvorn
