#pragma once

// The picture files a user meets, each of one colour, for every piece that makes thumbnails or previews:
// whatever the format, the small picture must show that colour and nothing else.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace talvorn::testing {

// Written here in `format`, or, where Qt writes no such PNG, a file made by ImageMagick (`fixture`).
struct PictureFormat {
    const char* name;
    QSize size;
    QImage::Format format;
    const char* fixture = nullptr;
    QColor colour = {};

    // The picture's one colour.
    QColor expected() const {
        if (fixture)
            return colour;
        if (format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16)
            return QColor(90, 90, 90);
        return QColor(200, 60, 40, QImage(1, 1, format).hasAlphaChannel() ? 160 : 255);
    }

    // The file as `Picture.png` in `folder`; an empty path when it could not be written.
    QString write(const QString& folder) const {
        const QString path = QDir(folder).filePath(QStringLiteral("Picture.png"));
        QFile::remove(path);
        if (fixture)
            return QFile::copy(QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/pictures/") +
                                   QLatin1String(fixture),
                               path)
                       ? path
                       : QString();
        const QColor fill = expected();
        QImage image(size, QImage::Format_ARGB32);
        image.fill(fill);
        if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono)
            image = image.convertToFormat(format, {fill.rgba(), qRgb(255, 255, 255)});
        else
            image = image.convertToFormat(format);
        return image.save(path, "PNG") ? path : QString();
    }

    // The file's bytes, for pieces that decode what they were handed.
    QByteArray bytes(const QString& folder) const {
        QFile file(write(folder));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

inline void PrintTo(const PictureFormat& picture, std::ostream* out) {
    *out << picture.name;
}

inline std::vector<PictureFormat> pictureFormats() {
    return {
        {"palette", QSize(800, 500), QImage::Format_Indexed8},
        {"oneBitPalette", QSize(800, 500), QImage::Format_Mono},
        {"greyscale", QSize(800, 500), QImage::Format_Grayscale8},
        {"greyscale16", QSize(800, 500), QImage::Format_Grayscale16},
        {"sixteenBitColourWithAlpha", QSize(800, 500), QImage::Format_RGBA64},
        {"sixteenBitColour", QSize(800, 500), QImage::Format_RGBX64},
        {"rgbWithoutAlpha", QSize(800, 500), QImage::Format_RGB888},
        {"rgbWithAlpha", QSize(800, 500), QImage::Format_ARGB32},
        {"oddWidthPaddedRows", QSize(333, 211), QImage::Format_RGB888},
        {"oddWidthPalette", QSize(333, 211), QImage::Format_Indexed8},
        {"onePixel", QSize(1, 1), QImage::Format_RGB888},
        // convert -size 800x500 xc:"rgb(200,60,40)": a 1-bit palette of a single colour.
        {"imageMagickOneColour", QSize(800, 500), QImage::Format_Invalid, "one-colour-palette.png",
         QColor(200, 60, 40)},
        {"imageMagickGreyWithAlpha", QSize(333, 211), QImage::Format_Invalid, "grey-alpha.png",
         QColor(89, 89, 89, 153)},
        {"imageMagickGreyWithAlpha16", QSize(333, 211), QImage::Format_Invalid, "grey-alpha-16.png",
         QColor(89, 89, 89, 153)},
        {"imageMagickSixteenBitColour", QSize(333, 211), QImage::Format_Invalid, "sixteen-bit-rgb.png",
         QColor(30, 120, 220)},
    };
}

inline std::string pictureFormatName(const ::testing::TestParamInfo<PictureFormat>& info) {
    return info.param.name;
}

// Every pixel within a few levels of `colour`: noise, black or a stray grey fails.
inline void expectOneColour(const QImage& picture, QColor colour) {
    ASSERT_FALSE(picture.isNull());
    const QImage seen = picture.convertToFormat(QImage::Format_ARGB32);
    int wrong = 0;
    QColor first;
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x) {
            const QColor pixel = seen.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) > 3 || std::abs(pixel.green() - colour.green()) > 3 ||
                std::abs(pixel.blue() - colour.blue()) > 3 || std::abs(pixel.alpha() - colour.alpha()) > 3) {
                if (wrong++ == 0)
                    first = pixel;
            }
        }
    EXPECT_EQ(wrong, 0) << wrong << " of " << seen.width() * seen.height() << " pixels differ; the first is "
                        << first.name(QColor::HexArgb).toStdString() << " instead of "
                        << colour.name(QColor::HexArgb).toStdString();
}

} // namespace talvorn::testing
