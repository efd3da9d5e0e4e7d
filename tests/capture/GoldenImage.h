#pragma once

#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QtGlobal>
#include <cstdlib>
#include <gtest/gtest.h>

namespace talvorn::testing {

// Golden pictures of the capture drawings, in tests/fixtures/capture/<folder>/<name>.png: a drawing
// change shows as a difference past a small tolerance (fonts and smoothing may differ by a few levels
// between machines). TALVORN_UPDATE_GOLDEN=1 writes them anew.
inline void expectGolden(const QImage& image, const QString& folder, const QString& name) {
    const QString path = QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/capture/")
                         + folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (qEnvironmentVariableIsSet("TALVORN_UPDATE_GOLDEN")) {
        image.save(path);
        return;
    }
    const QImage golden = QImage(path).convertToFormat(image.format());
    ASSERT_FALSE(golden.isNull()) << path.toStdString();
    ASSERT_EQ(golden.size(), image.size()) << name.toStdString();
    qint64 total = 0;
    qint64 far = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* a = image.constScanLine(y);
        const uchar* b = golden.constScanLine(y);
        for (int i = 0; i < image.width() * 4; ++i) {
            const int diff = std::abs(a[i] - b[i]);
            total += diff;
            if (diff > 24)
                ++far;
        }
    }
    const double mean = static_cast<double>(total) / (image.width() * image.height() * 4.0);
    EXPECT_LT(mean, 1.0) << name.toStdString();
    EXPECT_LT(static_cast<double>(far) / (image.width() * image.height() * 4.0), 0.005) << name.toStdString();
}

} // namespace talvorn::testing
