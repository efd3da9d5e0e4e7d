/*
 * Draws the media card and its round transport buttons, and turns clicks into media commands. Data
 * comes in through `setNowPlaying`, which stores the song, passes the playing flag to the buttons
 * and asks for a repaint. Commands go out the other way: a button's click runs the action the card
 * gave it, which forwards that button's command to the `send` callback. The card does not change
 * its own state on a click; the picture follows when the next `setNowPlaying` arrives.
 */
#include "TALVORN/island/views/IslandMediaCard.h"

#include "TALVORN/island/views/IslandActivityTint.h"
#include "TALVORN/island/views/IslandPaint.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSymbols.h"
#include "platform/appearance/Appearance.h"

#include <QEnterEvent>
#include <QPainter>
#include <cmath>

namespace talvorn {

IslandMediaButton::IslandMediaButton(IslandMediaCommand command, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_command(command)
    , m_action(std::move(action))
    , m_accent(islandTeal()) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(title(command));
    setAccessibleName(title(command));
    setFocusPolicy(Qt::TabFocus);
    m_bounce.setStartValue(0.0);
    m_bounce.setEndValue(1.0);
    m_bounce.setDuration(320);
    // Each animation step only asks for a repaint; `scale` reads the current value while painting.
    connect(&m_bounce, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] {
        ++m_pressed;
        // Read at each click, so a change of the reduced motion setting counts from the next click
        // on.
        if (!KitEnvironment::appearance(this).reduceMotion) {
            // Stopping first makes a click during a running bounce start it again from the
            // beginning.
            m_bounce.stop();
            m_bounce.start();
        }
        if (m_action)
            m_action();
    });
}

QString IslandMediaButton::title(IslandMediaCommand command) {
    switch (command) {
    case IslandMediaCommand::previous:
        return QStringLiteral("Previous Track");
    case IslandMediaCommand::playPause:
        return QStringLiteral("Play or Pause");
    case IslandMediaCommand::next:
        return QStringLiteral("Next Track");
    }
    return {};
}

QString IslandMediaButton::symbol() const {
    switch (m_command) {
    case IslandMediaCommand::previous:
        return QStringLiteral("backward.fill");
    case IslandMediaCommand::playPause:
        return m_playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
    case IslandMediaCommand::next:
        return QStringLiteral("forward.fill");
    }
    return {};
}

void IslandMediaButton::setPlaying(bool playing) {
    // The song may be set again and again with the same flag, so a repaint is asked for only when
    // the flag really changes.
    if (std::exchange(m_playing, playing) != playing)
        update();
}

void IslandMediaButton::setAccent(const QColor& accent) {
    m_accent = accent;
    update();
}

double IslandMediaButton::scale() const {
    double scale = m_hovering ? 1.08 : 1.0;
    // Half a sine wave: the factor is 1 at both ends, so the bounce starts and stops without a
    // jump, and 1.14 halfway through, 160 ms after the click. It multiplies the hover growth, so
    // the largest scale is 1.08 * 1.14, about 1.23.
    if (m_bounce.state() == QAbstractAnimation::Running)
        scale *= 1 + 0.14 * std::sin(M_PI * m_bounce.currentValue().toDouble());
    return scale;
}

QSize IslandMediaButton::sizeHint() const {
    // Room for the disc grown under the pointer and in its bounce.
    const int side = int(std::ceil(discSide(m_command) * 1.24));
    return {side, side};
}

void IslandMediaButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // With the origin at the centre, the scaling grows the disc evenly on all sides and carries
    // the symbol along.
    painter.translate(centre);
    painter.scale(scale(), scale());
    const double side = discSide(m_command);
    const QRectF disc(-side / 2, -side / 2, side, side);
    const bool middle = m_command == IslandMediaCommand::playPause;
    painter.setPen(Qt::NoPen);
    painter.setBrush(middle ? m_accent : islandWhite(m_hovering ? 0.16 : 0.08));
    painter.drawEllipse(disc);
    const QColor content = middle ? QColor::fromRgbF(0, 0, 0, 0.85f) : islandWhite(m_hovering ? 1.0 : 0.8);
    KitSymbols::paint(painter, disc, symbol(), KitSymbols::sideForFont(middle ? 14 : 11), content);
}

void IslandMediaButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IslandMediaButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Only points within the disc at its resting size count as clicks, 16 from the centre for the
// middle button and 13 for the others. The widget's corners and the spare margin around the disc
// do not react.
bool IslandMediaButton::hitButton(const QPoint& position) const {
    const double radius = discSide(m_command) / 2;
    const QPointF offset = QPointF(position) - QRectF(rect()).center();
    return std::hypot(offset.x(), offset.y()) <= radius;
}

IslandMediaCard::IslandMediaCard(std::function<void(IslandMediaCommand)> send, QWidget* parent)
    : QWidget(parent) {
    // In the order of the enum's values, because `button` uses the command's value as the index
    // into `m_buttons`.
    const IslandMediaCommand commands[] = {IslandMediaCommand::previous, IslandMediaCommand::playPause,
                                           IslandMediaCommand::next};
    // The tint is resolved for the dark scheme whatever the system uses, here and in `paintEvent`,
    // so the middle disc and the note have the same colour.
    const platform::AppearanceState dark{.colorScheme = platform::ColorScheme::dark};
    for (int index = 0; index < 3; ++index) {
        const IslandMediaCommand command = commands[index];
        m_buttons[index] = new IslandMediaButton(command, [send, command] {
            if (send)
                send(command);
        }, this);
        m_buttons[index]->setAccent(islandActivityTint(IslandActivityKind::nowPlaying).resolve(dark));
    }
    // Starts in the empty state, with the buttons hidden until a song arrives.
    setNowPlaying(std::nullopt);
}

IslandMediaButton& IslandMediaCard::button(IslandMediaCommand command) const { return *m_buttons[int(command)]; }

void IslandMediaCard::setNowPlaying(const std::optional<IslandNowPlaying>& nowPlaying) {
    m_nowPlaying = nowPlaying;
    for (IslandMediaButton* button : m_buttons) {
        button->setPlaying(nowPlaying && nowPlaying->playing);
        // A paused song keeps its buttons; they go only when there is no song at all.
        button->setVisible(nowPlaying.has_value());
    }
    update();
}

void IslandMediaCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The buttons in a row along the card's bottom, 10 apart, centred.
    double width = 0;
    for (IslandMediaButton* button : m_buttons)
        width += button->sizeHint().width();
    // The 8 is the two gaps of 4 between three buttons. In a card 260 wide the buttons take 33 +
    // 40 + 33 = 106, so the row starts at (260 - 106 - 8) / 2 = 73.
    double x = (this->width() - width - 8) / 2;
    for (IslandMediaButton* button : m_buttons) {
        const QSize size = button->sizeHint();
        // The row is a band 40 high that ends 10 above the card's bottom, and each button is
        // centred in it by height. In a card 104 high the band starts at 54; the middle button
        // fills it and the smaller ones start at 57.
        button->setGeometry(int(x), height() - 10 - 40 + (40 - size.height()) / 2, size.width(), size.height());
        x += size.width() + 4;
    }
}

void IslandMediaCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintIslandCard(painter, rect());
    const QRectF inner = QRectF(rect()).adjusted(14, 10, -14, -10);
    const platform::AppearanceState dark{.colorScheme = platform::ColorScheme::dark};
    const QColor teal = islandActivityTint(IslandActivityKind::nowPlaying).resolve(dark);
    const QRectF note(inner.left(), inner.top(), 22, 22);
    KitSymbols::paint(painter, note, QStringLiteral("music.note"), 16, m_nowPlaying ? teal : islandWhite(0.4));
    // The text starts 30 in from the note's left edge: the note's 22 and a gap of 8.
    const QRectF text = inner.adjusted(30, 0, 0, 0);
    if (!m_nowPlaying) {
        painter.setFont(islandFont(font(), 12.5));
        painter.setPen(islandWhite(0.6));
        drawIslandText(painter, QRectF(text.left(), inner.top(), text.width(), 22), QStringLiteral("Nothing is playing"),
                       Qt::AlignLeft);
        return;
    }
    // Player metadata is shown as it came, as plain text.
    painter.setFont(islandFont(font(), 13, QFont::DemiBold));
    painter.setPen(Qt::white);
    const QString title = m_nowPlaying->title.isEmpty() ? QStringLiteral("Unknown title") : m_nowPlaying->title;
    drawIslandText(painter, QRectF(text.left(), inner.top(), text.width(), 18), title, Qt::AlignLeft);
    // Empty parts are left out before joining, so the dot appears only between an artist and an
    // application that are both known.
    QStringList line;
    if (!m_nowPlaying->artist.isEmpty())
        line << m_nowPlaying->artist;
    if (!m_nowPlaying->application.isEmpty())
        line << m_nowPlaying->application;
    painter.setFont(islandFont(font(), 11));
    painter.setPen(islandWhite(0.6));
    drawIslandText(painter, QRectF(text.left(), inner.top() + 19, text.width(), 16),
                   line.join(QStringLiteral(" · ")), Qt::AlignLeft);
}

} // namespace talvorn
