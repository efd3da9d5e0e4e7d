#include "TALVORN/kit/KitFont.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <cmath>

namespace talvorn {

QFont KitFont::make(qreal pixels, QFont::Weight weight, Design design) {
    QFont font = QGuiApplication::font();
    if (design == Design::rounded)
        font.setFamily(roundedFamily());
    const qreal size = std::isfinite(pixels) && pixels >= 1 ? pixels : 1;
    font.setPixelSize(static_cast<int>(std::lround(size)));
    font.setWeight(weight);
    return font;
}

QString KitFont::roundedFamily() {
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* candidate :
             {"SF Pro Rounded", "Nunito", "Varela Round", "M PLUS Rounded 1c", "Comfortaa"}) {
            const QString name = QString::fromLatin1(candidate);
            if (installed.contains(name))
                return name;
        }
        return QGuiApplication::font().family();
    }();
    return family;
}

} // namespace talvorn
