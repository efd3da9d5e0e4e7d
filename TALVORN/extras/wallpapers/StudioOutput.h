#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <expected>
#include <functional>

namespace talvorn {

// Where studio pictures go and how big they are made: the size of the widest display, the folder
// "TALVORN Wallpapers" among the user's pictures, and files that are always new.
class StudioOutput final {
public:
    StudioOutput() = delete;

    static inline const QString folderName = QStringLiteral("TALVORN Wallpapers");
    static constexpr QSize sizeWithoutDisplays{3024, 1964};

    // One display as the desktop lists it: its size in device-independent pixels and its scale.
    struct Display {
        QSizeF size;
        double scale = 1;
    };

    // The size of the display widest in pixels (the earlier one wins a tie), each side held within
    // 1280…6016 by 800…3384.
    static QSize outputSize(const QList<Display>& displays);
    // The same for the screens connected now. Main thread only.
    static QSize outputSize();
    // The studio folder in the user's Pictures folder (the home's "Pictures" when the desktop names
    // none). Neither made nor looked at.
    static QString folder();

    // The file name of a picture saved at `when`: the base name, the date and time to the second, then
    // the extension ("Glass Sunset 2026-03-01 at 09.15.42.jpg"); a later twin of the same second has
    // its number before the extension ("… 09.15.42 2.jpg").
    static QString fileName(const QString& baseName, const QDateTime& when, const QString& extension, int twin = 1);

    struct SaveOptions {
        // Null: the studio folder.
        QString folder;
        // Null: now.
        std::function<QDateTime()> now;
    };
    // Writes the picture as a JPEG of quality 90 into the studio folder (made with its parents when
    // missing) under a name that is new: a file that is already there is never replaced or removed,
    // and a picture saved in the same second as one of the same name gets a counter, " 2", " 3"….
    // A write that fails removes only the file it made. The new file's path, or why it couldn't be
    // written. Any thread.
    static std::expected<QString, QString> save(const QImage& picture, const QString& baseName,
                                                const SaveOptions& options = {});
};

} // namespace talvorn
