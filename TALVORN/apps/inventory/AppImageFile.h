#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace talvorn {

// What the inventory reads of an AppImage without ever running it: whether a file is a type-2 AppImage
// (an ELF program marked "AI\x02" at offset 8), and the update information its ".upd_info" section
// carries ("zsync|https://…", "gh-releases-zsync|owner|repo|latest|pattern").
class AppImageFile final {
public:
    AppImageFile() = delete;

    // The section is a fixed 1 KiB field of text; anything longer is not update information.
    static constexpr qint64 maximumUpdateInformation = 1024;

    static bool isAppImageHeader(QByteArrayView start);
    // Whether the regular file at `path` is an AppImage (the first 16 bytes are read).
    static bool isAppImage(const QString& path);
    // The update information of the ELF image in `image` (only the section table and the section are
    // looked at), or none when it has none or the image is malformed.
    static std::optional<QString> updateInformation(QByteArrayView image);
    // The same from the file at `path`, reading only the headers, the section names and the section.
    static std::optional<QString> updateInformation(const QString& path);
};

} // namespace talvorn
