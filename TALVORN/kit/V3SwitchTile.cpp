/*
 * Lays out a feature's icon, texts and switch in one row and keeps their look in step with the
 * state. The switch holds the only copy of the on/off state: isChecked(), setChecked() and
 * iconColor() all go through it, and the icon asks the tile for its colour at each paint. The
 * tile's enabled state is followed separately, by putting an opacity effect on the whole tile or
 * taking it off.
 */
#include "TALVORN/kit/V3SwitchTile.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Shadow.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace talvorn {

namespace {

class TileIcon final : public QWidget {
public:
    TileIcon(const V3SwitchTile& tile, QString symbol, QWidget* parent)
        : QWidget(parent)
        , m_tile(tile)
        , m_symbol(std::move(symbol)) {
        setFixedSize(30, 30);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const QColor color = m_tile.iconColor().resolve(KitEnvironment::appearance(this));
        QColor circle = color;
        // The circle is the icon's colour at 14 percent of that colour's own alpha: an alpha of
        // 0.5 becomes 0.07.
        circle.setAlphaF(color.alphaF() * 0.14f);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(circle);
        painter.drawEllipse(QRectF(rect()));
        KitSymbols::paint(painter, QRectF(rect()), m_symbol, KitSymbols::sideForFont(13), color);
    }

private:
    // Held by reference, so the colour is never stale; the tile is also the icon's parent.
    const V3SwitchTile& m_tile;
    QString m_symbol;
};

} // namespace

V3SwitchTile::V3SwitchTile(const QString& symbol, const QString& title, const std::optional<QString>& hint,
                           const AdaptiveColor& tint, bool isOn, QWidget* parent)
    : KitSurface(cornerRadius, parent)
    , m_tint(tint) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(0);

    // The icon is made before the switch exists. Its constructor only stores the reference, and
    // iconColor() must not be called until m_toggle is set below.
    m_icon = new TileIcon(*this, symbol, this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addSpacing(12);

    auto* texts = new QWidget(this);
    auto* stack = new QVBoxLayout(texts);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(1);
    m_title = new KitText(title, KitFont::make(13, QFont::Medium), KitSystemColors::label(), texts);
    // Wrapped rather than cut where the column is narrow or the desktop's text large.
    m_title->setMaxLines(2);
    stack->addWidget(m_title);
    if (hint) {
        m_hint = new KitText(*hint, V3Palette::caption(), KitSystemColors::secondaryLabel(), texts);
        m_hint->setMaxLines(3);
        stack->addWidget(m_hint);
    }
    QSizePolicy textPolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // The texts wrap, so the height they need depends on the width they get; without this flag the
    // layout would not ask for it.
    textPolicy.setHeightForWidth(true);
    texts->setSizePolicy(textPolicy);
    row->addWidget(texts, 0, Qt::AlignVCenter);
    // 12 + at least 8 + 12 between the texts and the switch.
    row->addSpacing(12 + 8 + 12);
    row->addStretch(1);

    m_toggle = new KitSwitch(KitSwitch::Size::small, this);
    m_toggle->setAccessibleName(title);
    m_toggle->setChecked(isOn);
    row->addWidget(m_toggle, 0, Qt::AlignVCenter);
    // The icon's colour depends on the switch, so it must be repainted when that changes. The
    // tile's own signal hangs on clicked instead, in keeping with setChecked() emitting nothing to
    // the caller.
    connect(m_toggle, &KitSwitch::toggled, m_icon, qOverload<>(&QWidget::update));
    connect(m_toggle, &KitSwitch::clicked, this, &V3SwitchTile::toggled);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(hint ? title + QStringLiteral(", ") + *hint : title);
    new V2Shadow(this, shadowRadius);
    // The change event tells only of later changes; a tile created under a disabled parent has to
    // start out faded.
    followEnabled();
}

bool V3SwitchTile::isChecked() const {
    return m_toggle->isChecked();
}

void V3SwitchTile::setChecked(bool checked) {
    m_toggle->setChecked(checked);
}

AdaptiveColor V3SwitchTile::iconColor() const {
    return isChecked() ? m_tint : KitSystemColors::secondaryLabel();
}

qreal V3SwitchTile::drawnOpacity() const {
    return isEnabled() ? 1.0 : disabledOpacity;
}

void V3SwitchTile::changeEvent(QEvent* event) {
    // Qt sends this event also when an ancestor is enabled or disabled and the tile's effective
    // state changes with it.
    if (event->type() == QEvent::EnabledChange)
        followEnabled();
    KitSurface::changeEvent(event);
}

void V3SwitchTile::followEnabled() {
    if (isEnabled()) {
        // The widget owns its effect and deletes the old one when another, or null, is set, so
        // repeated changes leave no effects behind.
        setGraphicsEffect(nullptr);
        return;
    }
    auto* fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(disabledOpacity);
    setGraphicsEffect(fade);
}

} // namespace talvorn
