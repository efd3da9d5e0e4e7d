/*
 * Turns clipboard records into a row of chips and keeps that row in step with new states. setState
 * ignores a state equal to the one shown; otherwise rebuild picks the newest records, reuses chips
 * whose record is unchanged, makes the missing ones and lays the row out afresh. A click goes
 * through copy, which moves the green mark. The marked id is kept apart from the chips, so the
 * mark survives a rebuild. Chips paint themselves from their record, and pictures reach them later
 * through a callback.
 */
#include "TALVORN/island/views/IslandClipboardTab.h"

#include "TALVORN/island/views/IslandButton.h"
#include "TALVORN/island/views/IslandChipRow.h"
#include "TALVORN/island/views/IslandEmptyCard.h"
#include "TALVORN/island/views/IslandPaint.h"
#include "TALVORN/kit/KitSymbols.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

QColor green() { return QColor(0x30, 0xD1, 0x58); }

// A plain text button in a colour, as the island's footers have them.
class IslandTextButton final : public QAbstractButton {
public:
    IslandTextButton(const QString& title, QColor color, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , m_color(std::move(color)) {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        setFont(islandFont(font(), 11, QFont::DemiBold));
    }
    // Leaves 4 px on either side of the text and 2 px above and below it.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 8, fontMetrics().height() + 4}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor color = m_color;
        if (isDown())
            color = color.lighter(130);
        painter.setPen(color);
        painter.drawText(rect(), int(Qt::AlignCenter), text());
    }

private:
    QColor m_color;
};

} // namespace

QString islandRelativeTime(const QDateTime& then, const QDateTime& now) {
    // A time ahead of `now`, as after a clock change, counts as 0 seconds instead of a negative
    // age.
    const qint64 seconds = std::max<qint64>(0, then.secsTo(now));
    const auto unit = [](qint64 count, const char* one, const char* many) {
        return QStringLiteral("%1 %2 ago").arg(count).arg(QLatin1String(count == 1 ? one : many));
    };
    // The divisions drop the remainder: 90 seconds read "1 min ago" and 13 days "1 wk ago". Months
    // count as 30 days and years as 365, so 364 days read "12 mo ago".
    if (seconds < 60)
        return unit(seconds, "sec", "sec");
    if (seconds < 3600)
        return unit(seconds / 60, "min", "min");
    if (seconds < 86400)
        return unit(seconds / 3600, "hr", "hr");
    if (seconds < 7 * 86400)
        return unit(seconds / 86400, "day", "days");
    if (seconds < 30 * 86400)
        return unit(seconds / (7 * 86400), "wk", "wk");
    if (seconds < 365 * 86400)
        return unit(seconds / (30 * 86400), "mo", "mo");
    return unit(seconds / (365 * 86400), "yr", "yr");
}

IslandClipChip::IslandClipChip(IslandClip clip, QWidget* parent)
    : QAbstractButton(parent)
    , m_clip(std::move(clip)) {
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Copy"));
    setAccessibleName(QStringLiteral("Copy ") + m_clip.title);
}

void IslandClipChip::setCopied(bool copied) {
    // The exchange stores the new value and yields the old one, so a repaint is asked for only
    // when the mark changes.
    if (std::exchange(m_copied, copied) != copied)
        update();
}

void IslandClipChip::setThumbnail(const QImage& thumbnail) {
    m_thumbnail = thumbnail;
    update();
}

QString IslandClipChip::previewText(const IslandClip& clip) {
    switch (clip.kind) {
    case IslandClip::Kind::text:
        return clip.text.trimmed();
    case IslandClip::Kind::link:
        // A link without a host, such as a mailto address, is shown whole.
        return clip.link.host().isEmpty() ? clip.link.toString() : clip.link.host();
    case IslandClip::Kind::files:
        // A single file goes by the record's title; another count, 0 included, is given as a
        // number.
        return clip.files == 1 ? clip.title : QStringLiteral("%1 files").arg(clip.files);
    case IslandClip::Kind::image:
        break;
    }
    return {};
}

QString IslandClipChip::bottomLine(const IslandClip& clip, const QDateTime& now) {
    const QString when = islandRelativeTime(clip.createdAt, now);
    // An empty name is treated like a missing one, or the line would open with a bare separator.
    if (clip.application && !clip.application->isEmpty())
        return *clip.application + QStringLiteral(" · ") + when;
    return when;
}

void IslandClipChip::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IslandClipChip::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Presses in the corners outside the rounding don't count as clicks; the radius of 12 is the one
// paintEvent passes for the card.
bool IslandClipChip::hitButton(const QPoint& position) const {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    return shape.contains(QPointF(position));
}

void IslandClipChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF chip = QRectF(rect());
    paintIslandCard(painter, chip, m_hovering ? 0.12 : 0.06, 12);
    if (m_copied) {
        QColor edge = green();
        edge.setAlphaF(0.8f);
        painter.setPen(QPen(edge, 1.2));
        painter.setBrush(Qt::NoBrush);
        // A stroke lies half on each side of its path, so the 1.2 px border is inset by 0.6 to
        // stay inside the widget, and the radius shrinks by the same 0.6.
        painter.drawRoundedRect(chip.adjusted(0.6, 0.6, -0.6, -0.6), 11.4, 11.4);
    }
    const QRectF inner = chip.adjusted(8, 8, -8, -8);
    painter.setFont(islandFont(font(), 9.5, QFont::Medium));
    const double lineHeight = painter.fontMetrics().height();
    const QRectF bottom(inner.left(), inner.bottom() - lineHeight, inner.width(), lineHeight);
    const QRectF preview(inner.left(), inner.top(), inner.width(), bottom.top() - 4 - inner.top());
    if (m_copied) {
        const double side = lineHeight;
        KitSymbols::paint(painter, QRectF(bottom.left(), bottom.top(), side, side),
                          QStringLiteral("checkmark.circle.fill"), side * 0.9, green());
        painter.setPen(islandWhite(0.5));
        drawIslandText(painter, bottom.adjusted(side + 4, 0, 0, 0), QStringLiteral("Copied"), Qt::AlignLeft);
    } else {
        painter.setPen(islandWhite(0.5));
        // The age is reckoned while painting and no timer runs here, so it moves on when something
        // repaints the chip.
        drawIslandText(painter, bottom, bottomLine(m_clip, QDateTime::currentDateTime()), Qt::AlignLeft);
    }

    // Texts are set as plain text, never as markup.
    const auto paragraph = [&painter](const QRectF& rect, const QString& text, int lines) {
        const QFontMetrics metrics = painter.fontMetrics();
        // The box holds at most `lines` lines, fewer where the preview is lower, and drawText cuts
        // off what runs past it.
        const double height = std::min(rect.height(), double(metrics.lineSpacing() * lines));
        QString fitted = text;
        // Line separators keep the text's own breaks inside one paragraph, while wrapping anywhere
        // lets a long word without spaces run on to the next line.
        fitted.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
        painter.drawText(QRectF(rect.left(), rect.top(), rect.width(), height),
                         int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere), fitted);
    };
    // The clip set here, and the tighter one for a picture, last until the restore after the
    // switch.
    painter.save();
    painter.setClipRect(preview);
    switch (m_clip.kind) {
    case IslandClip::Kind::text:
        painter.setFont(islandFont(font(), 11));
        painter.setPen(islandWhite(0.9));
        paragraph(preview, previewText(m_clip), 4);
        break;
    case IslandClip::Kind::link:
        painter.setFont(islandFont(font(), 11.5, QFont::DemiBold));
        painter.setPen(islandViolet());
        paragraph(preview, previewText(m_clip), 3);
        break;
    case IslandClip::Kind::image:
        // A symbol stands in until setThumbnail brings a picture.
        if (!m_thumbnail.isNull()) {
            const QRectF frame(preview.left(), preview.top(), std::min(116.0, preview.width()), std::min(62.0, preview.height()));
            QPainterPath rounded;
            rounded.addRoundedRect(frame, 7, 7);
            painter.setClipPath(rounded, Qt::IntersectClip);
            // Scaled to fill the frame, cut to it.
            const QSizeF filled = QSizeF(m_thumbnail.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
            // Centring cuts the overflow evenly: a 200 by 100 thumbnail fills a 116 by 62 frame at
            // 124 by 62 and loses 4 on the left and 4 on the right.
            painter.drawImage(QRectF(frame.center().x() - filled.width() / 2, frame.center().y() - filled.height() / 2,
                                     filled.width(), filled.height()),
                              m_thumbnail);
        } else {
            KitSymbols::paint(painter, QRectF(preview.left(), preview.top(), 22, 22), QStringLiteral("photo"), 16,
                              islandWhite(0.5));
        }
        break;
    case IslandClip::Kind::files: {
        const QRectF icon(preview.left(), preview.top(), 16, 16);
        KitSymbols::paint(painter, icon, QStringLiteral("doc.fill"), 14, islandBlue());
        painter.setFont(islandFont(font(), 11.5, QFont::Medium));
        painter.setPen(Qt::white);
        paragraph(preview.adjusted(22, 0, 0, 0), previewText(m_clip), 3);
        break;
    }
    }
    painter.restore();
}

QList<IslandClip> IslandClipboardTab::shown(const QList<IslandClip>& clips) {
    QList<IslandClip> sorted = clips;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const IslandClip& a, const IslandClip& b) { return a.createdAt > b.createdAt; });
    // Without the check, a shorter list would be padded with default records up to the limit.
    if (sorted.size() > shownLimit)
        sorted.resize(shownLimit);
    return sorted;
}

IslandClipboardTab::IslandClipboardTab(Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // The message card standing in for the records.
    m_card = new IslandEmptyCard(QStringLiteral("doc.on.clipboard"), QString(), QStringLiteral("Turn On"), [this] {
        // An action may be left unset, and calling an empty std::function throws, so it is tested
        // first.
        if (m_actions.turnOn)
            m_actions.turnOn();
    });
    column->addWidget(m_card);

    const IslandChipRow chips = makeIslandChipRow(24);
    m_scroll = chips.scroll;
    m_row = chips.row;
    // The row fades out over the last tenth of its width, so a chip cut at the edge reads as "more".
    auto* fade = new QGraphicsOpacityEffect(m_scroll);
    // The effect's default opacity is 0.7, which would dim the whole row.
    fade->setOpacity(1);
    QLinearGradient mask(0, 0, 1, 0);
    // In this mode 0 to 1 spans the bounds of what is painted, so the fade scales with the row: at
    // a width of 400 it covers the last 40. Just the alpha of the mask's colours matters.
    mask.setCoordinateMode(QGradient::ObjectBoundingMode);
    mask.setColorAt(0, Qt::black);
    mask.setColorAt(0.9, Qt::black);
    mask.setColorAt(1, Qt::transparent);
    fade->setOpacityMask(mask);
    m_scroll->setGraphicsEffect(fade);
    column->addWidget(m_scroll);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 0, 0, 0);
    m_footer = new QLabel(QStringLiteral(" "));
    m_footer->setFont(islandFont(font(), 11));
    m_footer->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 128);"));
    m_open = new IslandTextButton(QStringLiteral("Open Clipboard"), islandViolet());
    connect(m_open, &QAbstractButton::clicked, this, [this] {
        if (m_actions.openClipboard)
            m_actions.openClipboard();
    });
    footer->addWidget(m_footer);
    footer->addStretch(1);
    footer->addWidget(m_open);
    column->addLayout(footer);
    // Comes last because rebuild works on the card, the row and the footer made above.
    setState({});
}

void IslandClipboardTab::setState(const State& state) {
    // A default state equals the initial m_state, so without m_built the constructor's call would
    // return before anything was set up.
    if (m_built && state == m_state)
        return;
    m_state = state;
    m_built = true;
    rebuild();
}

// isHidden reads the card's own flag, so the answer holds while the tab itself is off screen;
// isVisible would be false then.
QString IslandClipboardTab::message() const { return m_card->isHidden() ? QString() : m_card->text(); }

IslandButton* IslandClipboardTab::turnOnButton() const { return m_card->button(); }

QString IslandClipboardTab::footer() const { return m_footer->text(); }

void IslandClipboardTab::rebuild() {
    const QList<IslandClip> clips = shown(m_state.clips);
    // With history off, clips that the state still carries are held back and the card shows
    // instead.
    const bool records = m_state.enabled && !clips.isEmpty();
    m_card->setVisible(!records);
    m_scroll->setVisible(records);
    m_card->setButtonVisible(!m_state.enabled);
    m_card->setText(m_state.enabled ? QStringLiteral("Copy something and it shows up here.")
                                    : QStringLiteral("Clipboard history is off."));
    // The footer keeps its line when it has nothing to say.
    m_footer->setText(records ? QStringLiteral("Click one to copy it again") : QStringLiteral(" "));

    // Chips keep their place and state by record; only new records get new chips.
    QList<IslandClipChip*> kept;
    // Reused chips move from m_chips to `kept`, so what stays behind has no record any more. With
    // chips A, B, C and records D, A, B, a chip is made for D, A and B move over, and C is left to
    // be deleted.
    for (const IslandClip& clip : records ? clips : QList<IslandClip>()) {
        // The whole record is compared, not just its id, so a record whose title or text changed
        // gets a new chip. Erasing the match below keeps two equal records from sharing one chip.
        const auto found = std::find_if(m_chips.begin(), m_chips.end(),
                                        [&clip](IslandClipChip* chip) { return chip->clip() == clip; });
        IslandClipChip* chip = nullptr;
        if (found != m_chips.end()) {
            chip = *found;
            m_chips.erase(found);
        } else {
            chip = new IslandClipChip(clip);
            // The connection ends when the chip is deleted, so the slot can't start with a dead
            // pointer.
            connect(chip, &QAbstractButton::clicked, this, [this, chip] { copy(chip); });
            if (clip.kind == IslandClip::Kind::image && m_actions.loadThumbnail) {
                // The thumbnail may arrive after a later rebuild has deleted the chip; the guarded
                // pointer is null by then and the image is dropped.
                QPointer<IslandClipChip> guarded(chip);
                m_actions.loadThumbnail(clip.id, [guarded](const QImage& image) {
                    if (guarded)
                        guarded->setThumbnail(image);
                });
            }
        }
        // An unset m_copied equals no id, so nothing is marked before the first copy.
        chip->setCopied(m_copied == clip.id);
        kept.push_back(chip);
    }
    for (IslandClipChip* gone : m_chips)
        delete gone;
    m_chips = kept;
    // takeAt hands over the layout item; deleting it leaves the chip alive, ready to be added
    // again in the new order.
    while (QLayoutItem* item = m_row->takeAt(0))
        delete item;
    for (IslandClipChip* chip : m_chips)
        m_row->addWidget(chip);
    // The stretch takes the spare width, so a few chips stay together at the left.
    m_row->addStretch(1);
}

void IslandClipboardTab::copy(IslandClipChip* chip) {
    // The mark moves only when a copy was started; otherwise the history says why in its own place.
    if (!m_actions.copy || !m_actions.copy(chip->clip().id))
        return;
    // Keeping the id lets rebuild mark the record's chip again, even one newly made; the loop
    // below takes the mark off the chip that had it.
    m_copied = chip->clip().id;
    for (IslandClipChip* each : m_chips)
        each->setCopied(each == chip);
}

} // namespace talvorn
