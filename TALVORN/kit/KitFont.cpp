#include "TALVORN/kit/KitFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace talvorn {

namespace {

// Where a widget keeps the design size of the kit font set on it once the text scale changed, and the
// size that was then set: a font set anew since (a chip turned semibold) is read afresh.
const char* const designPixelsProperty = "talvorn.kitFontDesignPixels";
const char* const scaledPixelsProperty = "talvorn.kitFontScaledPixels";

int scaledPixels(qreal pixels, qreal scale) {
    const qreal size = std::isfinite(pixels) && pixels >= 1 ? pixels : 1;
    return static_cast<int>(std::lround(size * scale));
}

// Sets the kit fonts on widgets again when the application font's size changes.
class ApplicationFontFollower final : public QObject {
public:
    explicit ApplicationFontFollower(QApplication& application)
        : QObject(&application)
        , m_scale(KitFont::textScale()) {
        application.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ApplicationFontChange && watched == QCoreApplication::instance())
            follow();
        return QObject::eventFilter(watched, event);
    }

private:
    void follow() {
        const qreal scale = KitFont::textScale();
        if (scale == m_scale)
            return;
        for (QWidget* widget : QApplication::allWidgets()) {
            // Only a font set on the widget itself in pixels, as the kit sets them; the widgets inside
            // inherit it, and a font in points follows the application font without help.
            if (!widget->testAttribute(Qt::WA_SetFont) || widget->font().pixelSize() <= 0)
                continue;
            QFont font = widget->font();
            const bool same = widget->property(scaledPixelsProperty).toInt() == font.pixelSize();
            const qreal design = same ? widget->property(designPixelsProperty).toReal() : font.pixelSize() / m_scale;
            font.setPixelSize(scaledPixels(design, scale));
            widget->setProperty(designPixelsProperty, design);
            widget->setProperty(scaledPixelsProperty, font.pixelSize());
            widget->setFont(font);
        }
        m_scale = scale;
    }

    qreal m_scale;
};

} // namespace

QFont KitFont::make(qreal pixels, QFont::Weight weight, Design design) {
    QFont font = QGuiApplication::font();
    const qreal scale = textScaleFor(font);
    // Named by the installed family, not the alias: an alias matches nothing of its own, so every size
    // and weight would cost a second match and a stand-in engine before its real one.
    font.setFamily(design == Design::rounded ? roundedFamily() : resolvedFamily(font));
    font.setPixelSize(scaledPixels(pixels, scale));
    font.setWeight(weight);
    return font;
}

const QFont& KitFont::cached(qreal pixels, QFont::Weight weight, Design design) {
    static std::mutex lock;
    // Never erased, so a reference handed out stays valid; one entry per font and text scale seen.
    static std::map<std::tuple<qreal, int, int, qreal>, QFont> fonts;
    const qreal scale = textScale();
    const auto key = std::tuple(pixels, int(weight), int(design), scale);
    const std::lock_guard hold(lock);
    auto found = fonts.find(key);
    if (found == fonts.end())
        found = fonts.emplace(key, make(pixels, weight, design)).first;
    return found->second;
}

qreal KitFont::textScale() {
    return textScaleFor(QGuiApplication::font());
}

qreal KitFont::textScaleFor(const QFont& applicationFont) {
    // A font given in pixels is taken at the 96 pixels per inch that one design pixel stands for.
    const qreal points = applicationFont.pointSizeF() > 0 ? applicationFont.pointSizeF()
                         : applicationFont.pixelSize() > 0 ? applicationFont.pixelSize() * 72.0 / 96.0
                                                            : standardPointSize;
    return std::max<qreal>(1, points / standardPointSize);
}

int KitFont::textLength(qreal designPixels) {
    return scaledPixels(designPixels, textScale());
}

void KitFont::followApplicationFont(QApplication& application) {
    static QPointer<QObject> follower;
    if (!follower)
        follower = new ApplicationFontFollower(application);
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
    // The family an alias resolved to is named as such afterwards (the application font, once named
    // by it): asking Qt again would load one more font engine on the thread that asks.
    resolved.insert(family, family);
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
