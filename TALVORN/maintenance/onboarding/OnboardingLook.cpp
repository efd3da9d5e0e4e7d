/*
 * Builds the tour's hand-painted controls and texts. Private widget classes each paint one rounded
 * shape, and the static factories hand them out as plain buttons, widgets or texts, so callers
 * depend only on the base types. Until a parent or a layout takes a returned widget, it belongs to
 * the caller. MiniFeatureCard and FeatureSwitch are composed from those factories: state comes in
 * through setState, and clicks go out as signals for the owner to act on. Shapes that look up
 * system colours while painting follow the current appearance at each repaint, while colours
 * passed to a constructor stay as they were given.
 */
#include "TALVORN/maintenance/onboarding/OnboardingLook.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "platform/appearance/Appearance.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLinkButton.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Works on its own copy, so the caller's colour is untouched. The alpha is replaced, not
// multiplied: a colour already at 0.5 given 0.1 ends at 0.1.
QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

QColor label(const QWidget& widget) {
    return KitSystemColors::label().resolve(KitEnvironment::appearance(&widget));
}

// A capsule button drawn by the tour: filled (primary) or faint (secondary).
class CapsuleButton final : public QAbstractButton {
public:
    // Whether `fill` holds a colour selects the style for the button's whole life. `large` changes
    // the font only of a filled button (15 instead of 13.5); a faint one keeps 13.5 and would only
    // grow taller.
    CapsuleButton(const QString& title, std::optional<QColor> fill, bool large, QWidget* parent)
        : QAbstractButton(parent)
        , m_fill(fill)
        , m_large(large) {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        setFont(fill ? KitFont::make(large ? 15 : 13.5, QFont::DemiBold, KitFont::Design::rounded)
                     : KitFont::make(13.5, QFont::Medium, KitFont::Design::rounded));
        setAccessibleName(title);
    }

    // A plain widget without a layout has no preferred size, so layouts rely on this one. The
    // margin counts on both sides: a text 100 wide gives 136 by 44 when large and filled, 140 by
    // 34 when small and filled, and 128 by 34 when small and faint. It measures with the font set
    // in the constructor.
    QSize sizeHint() const override {
        const int margin = m_fill ? (m_large ? 18 : 20) : 14;
        const int height = m_large ? 44 : 34;
        return {fontMetrics().horizontalAdvance(text()) + 2 * margin, height};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset leaves room for the focus ring: its 2-wide pen is centred on this outline, so
        // one unit falls outside and would be clipped at the widget's edge. A height of 34 leaves
        // a shape of 32 and a radius of 16, which makes the ends half circles.
        const QRectF shape = QRectF(rect()).adjusted(1, 1, -1, -1);
        const qreal radius = shape.height() / 2;
        // The opacity stays set on the painter, so it dims the capsule, the focus ring and the
        // text alike.
        if (!isEnabled())
            painter.setOpacity(0.5);
        if (m_fill) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(isDown() ? m_fill->darker(110) : *m_fill);
            painter.drawRoundedRect(shape, radius, radius);
            painter.setPen(Qt::white);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(label(*this), isDown() ? 0.1 : 0.05));
            painter.drawRoundedRect(shape, radius, radius);
            painter.setPen(KitSystemColors::secondaryLabel().resolve(KitEnvironment::appearance(this)));
        }
        if (hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(KitSystemColors::accent().resolve(KitEnvironment::appearance(this)), 2));
            painter.drawRoundedRect(shape, radius, radius);
            // The ring took over the pen, which also colours the text; without setting it back a
            // focused button would write its title in the accent colour.
            painter.setPen(m_fill ? QColor(Qt::white) : KitSystemColors::secondaryLabel().resolve(KitEnvironment::appearance(this)));
        }
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    // Empty means the faint style; sizeHint and paintEvent both branch on it.
    std::optional<QColor> m_fill;
    bool m_large;
};

// Panel that paints only its background; children placed in a layout on it draw on top. The
// opacity applies to the fill alone, while the outline keeps its own 0.06.
class Card final : public QWidget {
public:
    Card(qreal radius, qreal opacity, QWidget* parent)
        : QWidget(parent)
        , m_radius(radius)
        , m_opacity(opacity) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(withAlpha(KitSystemColors::windowBackground().resolve(KitEnvironment::appearance(this)), m_opacity));
        painter.setPen(QPen(withAlpha(label(*this), 0.06), 1));
        // A 1-wide pen straddles its path, so the half-unit inset keeps the whole line inside: at
        // a width of 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }

private:
    qreal m_radius;
    qreal m_opacity;
};

// Square symbol on a rounded ground. `white` picks between a white symbol on a gradient of the
// first two colours and a symbol in the first colour on a 0.12 tint of it.
class SymbolTile final : public QWidget {
public:
    SymbolTile(QString symbol, qreal side, QList<QColor> colors, bool white)
        : m_symbol(std::move(symbol))
        , m_side(side)
        , m_colors(std::move(colors))
        , m_white(white) {
        setFixedSize(int(side), int(side));
        // Clicks on the tile go to the widget beneath, so it never blocks a clickable parent.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area(rect());
        // A side of 36 gets 10, a side of 32 gets 9. For the chip's tile of 16 the radius exceeds
        // half the side, Qt limits it to 8, and the tile becomes a circle.
        const qreal radius = m_side >= 36 ? 10 : 9;
        if (m_white) {
            QLinearGradient gradient(area.topLeft(), area.bottomRight());
            gradient.setColorAt(0, m_colors.value(0));
            // With a single colour the end falls back to the start, giving an even fill;
            // FeatureSwitch's green check tile relies on this. `value` also keeps a short list
            // from being read past its end.
            gradient.setColorAt(1, m_colors.value(1, m_colors.value(0)));
            painter.setBrush(gradient);
        } else {
            painter.setBrush(withAlpha(m_colors.value(0), 0.12));
        }
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(area, radius, radius);
        KitSymbols::paint(painter, area, m_symbol, m_side * 0.45, m_white ? QColor(Qt::white) : m_colors.value(0));
    }

private:
    QString m_symbol;
    qreal m_side;
    QList<QColor> m_colors;
    bool m_white;
};

// Small filled and outlined ground for key caps and chips. Its colours arrive already resolved, so
// a repaint uses the same ones.
class Capsule final : public QWidget {
public:
    Capsule(QColor fill, QColor outline)
        : m_fill(fill)
        , m_outline(outline) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(m_fill);
        painter.setPen(QPen(m_outline, 1));
        // Half the height, but at most 6: a shape 10 high gets 5 and fully round ends, one 24 high
        // gets 6 and keeps straight sides.
        const qreal radius = std::min<qreal>(shape.height() / 2, 6);
        painter.drawRoundedRect(shape, radius == 6 ? 6 : shape.height() / 2, radius == 6 ? 6 : shape.height() / 2);
    }

private:
    QColor m_fill;
    QColor m_outline;
};

// Used twice: as the start of the feature tile's gradient and as the outline of a MiniFeatureCard
// that is on.
const QColor moreBlue(47, 167, 255);
const QColor moreTeal(18, 181, 165);
const QColor whereTeal(18, 165, 160);

} // namespace

QAbstractButton* OnboardingLook::primaryButton(const QString& title, const QColor& color, bool large, QWidget* parent) {
    return new CapsuleButton(title, color, large, parent);
}

// The missing fill is what makes the button faint; with `large` false it is 34 high.
QAbstractButton* OnboardingLook::secondaryButton(const QString& title, QWidget* parent) {
    return new CapsuleButton(title, std::nullopt, false, parent);
}

KitText* OnboardingLook::eyebrow(const QString& text, const QColor& color) {
    return new KitText(text, KitFont::make(13, QFont::DemiBold, KitFont::Design::rounded), AdaptiveColor::fixed(color));
}

KitText* OnboardingLook::title(const QString& text, qreal pixels) {
    auto* view = new KitText(text, KitFont::make(pixels, QFont::Bold, KitFont::Design::rounded), KitSystemColors::label());
    view->setHeading(true);
    return view;
}

// Also called with an empty text by the cards below, which keep the view and fill it in setState.
KitText* OnboardingLook::body(const QString& text, qreal pixels, bool tertiary) {
    return new KitText(text, KitFont::make(pixels, QFont::Normal),
                       tertiary ? KitSystemColors::tertiaryLabel() : KitSystemColors::secondaryLabel());
}

QWidget* OnboardingLook::card(qreal radius, qreal opacity, QWidget* parent) {
    return new Card(radius, opacity, parent);
}

QWidget* OnboardingLook::symbolTile(const QString& symbol, qreal side, const QList<QColor>& colors, bool white) {
    return new SymbolTile(symbol, side, colors, white);
}

// The cap is translucent white with a faint dark edge in every appearance, as neither colour is
// looked up from the system.
QWidget* OnboardingLook::keyCap(const QString& key) {
    auto* cap = new Capsule(QColor(255, 255, 255, 200), QColor(0, 0, 0, 40));
    auto* layout = new QHBoxLayout(cap);
    layout->setContentsMargins(5, 2, 5, 2);
    // A cap never shortens its key: it is as wide as the key's name.
    auto* text = new QLabel(key);
    text->setFont(KitFont::make(11, QFont::DemiBold, KitFont::Design::rounded));
    // Must follow setFont, because the size hint is measured with the label's current font.
    text->setMinimumWidth(text->sizeHint().width());
    layout->addWidget(text);
    // Keeps a surrounding layout from stretching the cap beyond its content.
    cap->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return cap;
}

QWidget* OnboardingLook::chip(const QString& title, const QString& symbol) {
    // No widget exists yet to ask for an appearance, so the green is resolved without one, once,
    // and shared by the fill, the outline and the tile.
    const QColor green = KitSystemColors::green().resolve(KitEnvironment::appearance(nullptr));
    auto* chip = new Capsule(withAlpha(green, 0.12), withAlpha(green, 0.25));
    chip->setObjectName(title);
    chip->setAccessibleName(title);
    auto* layout = new QHBoxLayout(chip);
    layout->setContentsMargins(11, 6, 11, 6);
    layout->setSpacing(5);
    layout->addWidget(symbolTile(symbol, 16, QList<QColor>{green}, false));
    auto* text = new KitText(title, KitFont::make(12.5, QFont::Medium), KitSystemColors::label());
    text->setMaxLines(1);
    layout->addWidget(text);
    return chip;
}

// The layout set on the card makes the tile and both texts its children, so deleting the row
// deletes them too.
QWidget* OnboardingLook::whereRow(const QString& symbol, const QString& title, const QString& text) {
    QWidget* row = card(14, 0.7);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);
    layout->addWidget(symbolTile(symbol, 32, {whereTeal}, false));
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->addWidget(new KitText(title, KitFont::make(13, QFont::DemiBold), KitSystemColors::label()));
    column->addWidget(body(text, 11.5));
    layout->addLayout(column);
    return row;
}

// Leaves the text and note empty and sets no state, so the owner calls setState before the card is
// shown; that call also decides whether the note and the link appear.
MiniFeatureCard::MiniFeatureCard(const QString& symbol, const QString& title, QWidget* parent)
    : QWidget(parent) {
    setObjectName(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->addWidget(OnboardingLook::symbolTile(symbol, 36, {moreBlue, moreTeal}, true));
    top->addStretch();
    auto* toggle = new KitSwitch;
    toggle->setCheckable(true);
    toggle->setAccessibleName(title);
    m_toggle = toggle;
    top->addWidget(toggle);
    layout->addLayout(top);
    layout->addWidget(new KitText(title, KitFont::make(15, QFont::DemiBold, KitFont::Design::rounded),
                                  KitSystemColors::label()));
    m_text = OnboardingLook::body({}, 12.5);
    layout->addWidget(m_text);
    m_note = new KitText({}, KitFont::make(11.5, QFont::Normal), KitSystemColors::orange());
    layout->addWidget(m_note);
    m_link = new KitLinkButton(QStringLiteral("Allow Accessibility…"));
    m_link->setFont(KitFont::make(12, QFont::Normal));
    layout->addWidget(m_link, 0, Qt::AlignLeft);
    layout->addStretch();
    // `clicked` comes from a click and not from setChecked, so setState can move the switch
    // without `switched` being sent back to the owner.
    connect(m_toggle, &QAbstractButton::clicked, this, [this](bool checked) { emit switched(checked); });
    connect(m_link, &QAbstractButton::clicked, this, &MiniFeatureCard::accessRequested);
}

// Hides an empty note, and the link when it isn't needed, so that the layout gives their space
// back.
void MiniFeatureCard::setState(bool on, const QString& text, const QString& note, bool needsAccess) {
    m_toggle->setChecked(on);
    m_text->setText(text);
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
    m_link->setVisible(needsAccess);
    // setChecked repaints only the switch; the card's own outline depends on isOn and needs this
    // repaint.
    update();
}

// The switch itself holds the state, so after a click this already gives the new value when
// `switched` is emitted, before the owner calls setState.
bool MiniFeatureCard::isOn() const {
    return m_toggle->isChecked();
}

void MiniFeatureCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(withAlpha(KitSystemColors::windowBackground().resolve(KitEnvironment::appearance(this)), 0.75));
    if (isOn())
        painter.setPen(QPen(withAlpha(moreBlue, 0.6), 1.5));
    else
        painter.setPen(QPen(withAlpha(label(*this), 0.06), 1));
    // An inset of 1 holds the wider outline of the on state, which reaches 0.75 beyond its path.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 18, 18);
}

// Builds both faces, the button and the "On" row, in one column and lets setState show one of
// them. Only the first of `colors` is used, as the button's fill.
FeatureSwitch::FeatureSwitch(const QString& title, const QList<QColor>& colors, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_turnOn = OnboardingLook::primaryButton(title, colors.value(0), true);
    // Lets the button fill the column's width while its height stays at the hint of 44.
    m_turnOn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_turnOn);

    m_onRow = OnboardingLook::card(14, 0.7);
    auto* row = new QHBoxLayout(m_onRow);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->addWidget(OnboardingLook::symbolTile(QStringLiteral("checkmark.circle.fill"), 22,
                                              QList<QColor>{KitSystemColors::green().resolve(KitEnvironment::appearance(nullptr))}, true));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(new KitText(QStringLiteral("On"), KitFont::make(14, QFont::Bold, KitFont::Design::rounded),
                                 KitSystemColors::label()));
    m_onText = OnboardingLook::body({}, 12);
    texts->addWidget(m_onText);
    // The texts take all spare width, which pushes "Turn Off" to the right edge.
    row->addLayout(texts, 1);
    m_turnOff = new KitLinkButton(QStringLiteral("Turn Off"));
    m_turnOff->setFont(KitFont::make(12, QFont::Normal));
    row->addWidget(m_turnOff);
    layout->addWidget(m_onRow);

    m_note = OnboardingLook::body({}, 11.5);
    layout->addWidget(m_note);
    // Clicks only ask. The button and the row change places when the owner answers with setState,
    // so a request that isn't carried out leaves the display as it was.
    connect(m_turnOn, &QAbstractButton::clicked, this, &FeatureSwitch::turnOnRequested);
    connect(m_turnOff, &QAbstractButton::clicked, this, &FeatureSwitch::turnOffRequested);
    // Without this first call the button and the "On" row would both show.
    setState(false, {}, {});
}

// Keeps the state in a flag because visibility can't stand in for it: a row inside a hidden parent
// is not visible even when on. The note lies outside the row and can show in either state, whereas
// `onText` is seen only while on.
void FeatureSwitch::setState(bool on, const QString& onText, const QString& note) {
    m_on = on;
    m_turnOn->setVisible(!on);
    m_onRow->setVisible(on);
    m_onText->setText(onText);
    m_onText->setVisible(!onText.isEmpty());
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
}

} // namespace talvorn
