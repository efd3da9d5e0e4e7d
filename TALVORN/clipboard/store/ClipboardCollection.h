#pragma once

#include <QString>
#include <QUuid>

namespace talvorn {

// A collection of favorites.
struct ClipboardCollection {
    QUuid id;
    QString name;

    // A name that is not blank and at most 256 UTF-8 bytes.
    bool isValid() const;

    friend bool operator==(const ClipboardCollection&, const ClipboardCollection&) = default;
};

} // namespace talvorn
