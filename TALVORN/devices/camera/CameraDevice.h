#pragma once

#include <QString>

namespace talvorn {

// One camera that can be previewed: its stable id, the name shown to the user and its model (the
// bus it sits on).
struct CameraDevice {
    static constexpr qsizetype idLimit = 1024;
    static constexpr qsizetype nameLimit = 2048;
    static constexpr qsizetype modelLimit = 2048;

    QString id;
    QString name;
    QString model;

    // Within the byte limits of UTF-8 text: an id and a name are never empty, a model may be.
    bool isValid() const {
        const qsizetype idBytes = id.toUtf8().size();
        const qsizetype nameBytes = name.toUtf8().size();
        return idBytes >= 1 && idBytes <= idLimit && nameBytes >= 1 && nameBytes <= nameLimit
            && model.toUtf8().size() <= modelLimit;
    }

    friend bool operator==(const CameraDevice&, const CameraDevice&) = default;
};

} // namespace talvorn
