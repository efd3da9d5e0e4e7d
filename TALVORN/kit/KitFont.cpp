#include "TALVORN/kit/KitFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHash>
#include <cmath>
#include <mutex>

namespace talvorn {

QFont KitFont::make(qreal pixels, QFont::Weight weight, Design design) {
    QFont font = QGuiApplication::font();
    // Named by the installed family, not the alias: an alias matches nothing of its own, so every size
    // and weight would cost a second match and a stand-in engine before its real one.
    font.setFamily(design == Design::rounded ? roundedFamily() : resolvedFamily(font));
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
        return resolvedFamily(QGuiApplication::font());
    }();
    return family;
}

QString KitFont::resolvedFamily(const QFont& font) {
    static std::mutex lock;
    static QHash<QString, QString> resolved;
    const QString asked = font.family();
    const std::lock_guard hold(lock);
    if (const auto found = resolved.constFind(asked); found != resolved.cend())
        return *found;
    QString family = QFontInfo(font).family();
    if (family.isEmpty())
        family = asked;
    resolved.insert(asked, family);
    return family;
}

void KitFont::nameApplicationFamily() {
    QFont font = QGuiApplication::font();
    const QString family = resolvedFamily(font);
    if (family.isEmpty() || family == font.family())
        return;
    font.setFamily(family);
    QGuiApplication::setFont(font);
}

} // namespace talvorn
