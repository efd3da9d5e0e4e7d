#pragma once

#include <QString>

namespace talvorn {

// Why a Raycast settings export could not be opened; `message` is the sentence the user reads.
struct RaycastExportFailure {
    enum class Kind { notRaycast, passphrase, corrupt };

    Kind kind = Kind::corrupt;
    QString message;

    static RaycastExportFailure of(Kind kind)
    {
        switch (kind) {
        case Kind::notRaycast:
            return {kind, QStringLiteral("This isn't a Raycast export. In Raycast, use Export Settings & Data and "
                                         "choose the .rayconfig file.")};
        case Kind::passphrase:
            return {kind, QStringLiteral("The passphrase doesn't open this export. Use the one you typed when "
                                         "exporting from Raycast.")};
        case Kind::corrupt:
            break;
        }
        return {Kind::corrupt, QStringLiteral("This Raycast export is damaged or from a version TALVORN doesn't know.")};
    }
};

} // namespace talvorn
