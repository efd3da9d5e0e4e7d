#include "TALVORN/clipboard/page/ClipboardHistoryOffCard.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSurface.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3Palette.h"

#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace talvorn {

namespace {

const QColor backdropStart(0x8B, 0x6C, 0xFF);
const QColor backdropEnd(0x5B, 0x3F, 0xD6);

} // namespace

QList<std::pair<QString, QString>> ClipboardHistoryOffCard::sampleItems() {
    return {{QStringLiteral("text.alignleft"), QStringLiteral("Meeting moved to 3 pm, room 4")},
            {QStringLiteral("link"), QStringLiteral("help.example.org/getting-started")},
            {QStringLiteral("photo"), QStringLiteral("Screenshot 2024-05-02.png")},
            {QStringLiteral("doc.fill"), QStringLiteral("Invoice-0420.pdf")}};
}

ClipboardHistoryOffCard::ClipboardHistoryOffCard(const QString& text, QWidget* action, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("historyOffCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    const QList<QColor> tints{QColor(0x73, 0x57, 0xE8), QColor(0x2F, 0x80, 0xED), QColor(0xE0, 0x7B, 0x39),
                              QColor(0x34, 0xA8, 0x53)};
    auto* scene = new QWidget;
    auto* items = new QVBoxLayout(scene);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(6);
    const auto samples = sampleItems();
    for (qsizetype i = 0; i < samples.size(); ++i) {
        auto* chip = new KitSurface(10);
        chip->setFill(V3Palette::surface());
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(8);
        row->addWidget(new SymbolTile(samples[i].first, 12, AdaptiveColor::fixed(tints[int(i)]), QSizeF(18, 18)));
        auto* label = new KitText(samples[i].second, KitFont::make(12, QFont::Medium), KitSystemColors::label());
        label->setMaxLines(1);
        row->addWidget(label, 1);
        chip->setMaximumWidth(KitFont::textLength(340));
        items->addWidget(chip, 0, Qt::AlignHCenter);
    }
    scene->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(scene);
    m_text = new KitText(text, KitFont::make(13, QFont::Normal), KitSystemColors::label());
    m_text->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_text);
    if (action)
        column->addWidget(action, 0, Qt::AlignHCenter);
}

void ClipboardHistoryOffCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const QPainterPath shape = KitShapes::continuousRoundedRect(bounds, 18);
    painter.fillPath(shape, V3Palette::surface().resolve(KitEnvironment::appearance(this)));
    // The backdrop glows from the centre, as the illustration sits there.
    QRadialGradient glow(bounds.center(), std::max(bounds.width(), bounds.height()) * 0.6);
    QColor start = backdropStart;
    start.setAlphaF(0.22f);
    QColor end = backdropEnd;
    end.setAlphaF(0.06f);
    glow.setColorAt(0, start);
    glow.setColorAt(1, end);
    painter.fillPath(shape, glow);
}

} // namespace talvorn
