/*
 * Shows one application's sound as a row: icon, name, status line, loudness bar, and the mute
 * button, slider and percentage that set its level in the mixer. setApp() and the slider's signals
 * lead to refresh(), which rebuilds what is visible from the current application, the mixer and a
 * draft level. The draft exists while the user moves the slider, and the mixer hears of it only
 * when editing ends. showLoudness() updates the bar alone, so the meter can be followed without
 * repainting the icons.
 */
#include "TALVORN/devices/devicepages/AppSoundRow.h"

#include "TALVORN/devices/audio/AppVolumeMixer.h"
#include "TALVORN/kit/HapticSlider.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

namespace talvorn {

namespace {

// A function-local static builds the colour on first use, not at program start; the status text,
// its icon and the bar share it.
const AdaptiveColor& accentMark() {
    static const AdaptiveColor color{QColor(0x0E, 0x8C, 0x80), QColor(0x2C, 0xC7, 0xB6), QColor(0x0A, 0x73, 0x69),
                                     QColor(0x2C, 0xC7, 0xB6)};
    return color;
}

const AdaptiveColor& neutralFill() {
    static const AdaptiveColor color{QColor(0xF0, 0xF0, 0xF5), QColor(0x3A, 0x3A, 0x40), QColor(0xE4, 0xE4, 0xEA),
                                     QColor(0x46, 0x46, 0x4D)};
    return color;
}

// The round mute button: a speaker on the neutral fill.
class MuteButton final : public QToolButton {
public:
    MuteButton() {
        setFixedSize(28, 28);
        setCursor(Qt::PointingHandCursor);
    }
    // Only stores what to draw. The mute state itself is the mixer's level, which refresh() reads
    // and passes in.
    void setMuted(bool muted) {
        m_muted = muted;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const platform::AppearanceState appearance = KitEnvironment::appearance(this);
        QColor fill = neutralFill().resolve(appearance);
        if (isDown())
            fill = fill.darker(110);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(rect());
        const AdaptiveColor& tint = m_muted ? KitSystemColors::red() : KitSystemColors::secondaryLabel();
        KitSymbols::paint(painter, rect(), m_muted ? u"speaker.slash.fill" : u"speaker.fill", KitSymbols::sideForFont(13),
                          tint.resolve(appearance));
    }

private:
    bool m_muted = false;
};

// How loud the application plays: a thin capsule filled in its tint from the left.
class LoudnessBar final : public QWidget {
public:
    LoudnessBar() {
        setFixedHeight(4);
        setMinimumWidth(60);
        setMaximumWidth(150);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The row keeps its height while the bar comes and goes with the meter.
        policy.setRetainSizeWhenHidden(true);
        setSizePolicy(policy);
    }
    void setFraction(double fraction) {
        // An unchanged fraction returns early, so a steady meter reading causes no repaint.
        if (fraction == m_fraction)
            return;
        m_fraction = fraction;
        update();
    }
    double fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const platform::AppearanceState appearance = KitEnvironment::appearance(this);
        const QRectF track = QRectF(rect());
        const double radius = track.height() / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(neutralFill().resolve(appearance));
        painter.drawRoundedRect(track, radius, radius);
        if (m_fraction <= 0)
            return;
        painter.setBrush(accentMark().resolve(appearance));
        QRectF filled = track;
        // The fill is never narrower than the track is high, so its rounded ends keep their shape.
        // On a bar 150 wide and 4 high, a fraction of 0.01 would give 1.5 and is widened to 4.
        filled.setWidth(std::max(track.height(), track.width() * m_fraction));
        painter.drawRoundedRect(filled, radius, radius);
    }

private:
    double m_fraction = 0;
};

} // namespace

// Puts a linear peak on a decibel scale where -60 dB is an empty bar and 0 dB a full one. A peak
// of 0.1 is -20 dB, so (-20 + 60) / 60 fills about 0.67; a peak of 0.001 is -60 dB and gives 0.
double AppSoundRow::barFraction(float peak) {
    // Written as a negation so that NaN also returns 0, along with zero and negative peaks; the
    // logarithm below needs a positive number.
    if (!(peak > 0.0f))
        return 0.0;
    const double decibels = 20.0 * std::log10(std::min(double(peak), 1.0));
    return std::clamp((decibels + 60.0) / 60.0, 0.0, 1.0);
}

// A level of 1.0 is 100 percent, and the slider's top of 2.0 is 200. Rounding to nearest turns
// 0.666 into 67, where a plain cast would give 66.
int AppSoundRow::percent(double level) {
    return int(std::round(level * 100.0));
}

AppSoundRow::AppSoundRow(AudioAppActivity app, AppVolumeMixer& mixer, QWidget* parent)
    : QWidget(parent)
    , m_app(std::move(app))
    , m_mixer(mixer) {
    setObjectName(QStringLiteral("appSoundRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);

    m_icon = new QLabel;
    m_icon->setObjectName(QStringLiteral("appIcon"));
    m_icon->setFixedSize(30, 30);
    m_icon->setAlignment(Qt::AlignCenter);
    row->addWidget(m_icon);

    auto* texts = new QWidget;
    texts->setMinimumWidth(150);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    m_name = new KitText({}, KitFont::make(14, QFont::DemiBold), KitSystemColors::label());
    m_name->setObjectName(QStringLiteral("appSoundName"));
    m_name->setMaxLines(1);
    column->addWidget(m_name);
    auto* status = new QWidget;
    auto* statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(6);
    const QFont small = KitFont::make(11, QFont::Normal);
    m_playingIcon = new QLabel;
    m_playing = new KitText(QStringLiteral("Playing"), small, accentMark());
    m_micIcon = new QLabel;
    m_mic = new KitText(QStringLiteral("Using the microphone"), small, KitSystemColors::orange());
    m_status = new KitText({}, small, KitSystemColors::secondaryLabel());
    m_status->setObjectName(QStringLiteral("appSoundStatus"));
    // All status parts share one line. refresh() shows the playing pair, the microphone pair or
    // both, and m_status only when neither applies; hidden items take up no room.
    for (QWidget* item : std::initializer_list<QWidget*>{m_playingIcon, m_playing, m_micIcon, m_mic, m_status})
        statusRow->addWidget(item);
    statusRow->addStretch();
    column->addWidget(status);
    column->addSpacing(3);
    m_loudness = new LoudnessBar;
    m_loudness->setObjectName(QStringLiteral("appSoundLoudness"));
    m_loudness->setAccessibleName(m_app.name + QStringLiteral(" loudness"));
    m_loudness->hide();
    column->addWidget(m_loudness);
    row->addWidget(texts, 1);
    row->addSpacing(8);

    m_controls = new QWidget;
    auto* controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(12);
    auto* mute = new MuteButton;
    m_mute = mute;
    m_mute->setObjectName(QStringLiteral("appSoundMute"));
    connect(m_mute, &QAbstractButton::clicked, this, [this] {
        // Mute is simply a level of zero, and the earlier level is not remembered here: an
        // application at 1.5 goes to 0 on the first click and to 1.0 on the second.
        m_mixer.setLevel(m_app, m_mixer.level(m_app) == 0.0f ? 1.0f : 0.0f);
    });
    controls->addWidget(m_mute);
    m_slider = new HapticSlider(1.0, {0.0, 2.0}, std::nullopt, std::nullopt, {});
    m_slider->setObjectName(QStringLiteral("appSoundSlider"));
    m_slider->setFixedWidth(180);
    connect(m_slider, &HapticSlider::valueEdited, this, [this](double value) {
        // While the slider moves, the value stays in the draft. refresh() then shows it in the
        // percentage without the mixer's level being changed.
        m_draft = value;
        refresh();
    });
    connect(m_slider, &HapticSlider::editingChanged, this, [this](bool editing) {
        // The start of an edit has nothing to commit, and an edit that ends without a changed
        // value leaves no draft, so the mixer is not called.
        if (editing || !m_draft)
            return;
        // The exchange empties the draft before refresh() runs, so the row goes back to showing
        // the level the mixer reports.
        const float level = float(*std::exchange(m_draft, std::nullopt));
        m_mixer.setLevel(m_app, level);
        refresh();
    });
    controls->addWidget(m_slider);
    QFont digits = KitFont::make(12, QFont::DemiBold);
    digits.setStyleHint(QFont::Monospace);
    m_percent = new KitText({}, digits, KitSystemColors::label());
    m_percent->setObjectName(QStringLiteral("appSoundPercent"));
    m_percent->setFixedWidth(44);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    controls->addWidget(m_percent);
    row->addWidget(m_controls);
    // Runs after all the child widgets exist, because refresh() touches nearly every one of them.
    setApp(m_app);
}

QAbstractButton* AppSoundRow::muteButton() const {
    return m_mute;
}

void AppSoundRow::setApp(const AudioAppActivity& app) {
    m_app = app;
    m_name->setText(m_app.name);
    refresh();
}

void AppSoundRow::showLoudness() {
    // The mixer is asked for a peak only while the application plays. Without a peak the bar is
    // hidden and its fraction set to 0, so no old reading appears when it comes back.
    const std::optional<float> peak = m_app.playing ? m_mixer.peak(m_app.bundleID) : std::nullopt;
    m_loudness->setVisible(peak.has_value());
    static_cast<LoudnessBar*>(m_loudness)->setFraction(peak ? barFraction(*peak) : 0.0);
}

// Colours and pixel ratio are baked into the pixmaps here, so a change of either reaches the icons
// at the next call.
void AppSoundRow::paintIcons() {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    const qreal ratio = devicePixelRatioF();
    // The application's own icon where the icon theme names one after its desktop entry; else a sound
    // mark, never an empty rounded square, which reads as a checkbox.
    const QIcon own = m_app.isApp ? QIcon::fromTheme(m_app.bundleID) : QIcon();
    const int side = KitSymbols::sideForFont(20);
    m_icon->setProperty("symbol", own.isNull() ? QStringLiteral("waveform") : QString());
    m_icon->setPixmap(own.isNull() ? KitSymbols::pixmap(u"waveform", side,
                                                        KitSystemColors::secondaryLabel().resolve(appearance), ratio)
                                   : own.pixmap(QSize(side, side), ratio));
    m_playingIcon->setPixmap(KitSymbols::pixmap(u"speaker.wave.2.fill", KitSymbols::sideForFont(11),
                                                accentMark().resolve(appearance), ratio));
    m_micIcon->setPixmap(KitSymbols::pixmap(u"mic.fill", KitSymbols::sideForFont(11),
                                            KitSystemColors::orange().resolve(appearance), ratio));
}

void AppSoundRow::refresh() {
    paintIcons();
    m_playingIcon->setVisible(m_app.playing);
    m_playing->setVisible(m_app.playing);
    m_micIcon->setVisible(m_app.usingMicrophone);
    m_mic->setVisible(m_app.usingMicrophone);
    const bool quiet = !m_app.playing && !m_app.usingMicrophone;
    m_status->setVisible(quiet);
    // The text depends on whether the mixer's levels hold an entry for this application, not on
    // what the level is.
    m_status->setText(m_mixer.levels().contains(m_app.bundleID) ? QStringLiteral("Applies when it plays")
                                                                : QStringLiteral("Quiet now"));
    m_controls->setVisible(m_mixer.isEnabled());
    const float level = m_mixer.level(m_app);
    // A draft wins over the mixer's level, so the percentage follows the user's hand during an
    // edit.
    const double shown = m_draft.value_or(double(level));
    // During an edit the slider already holds the user's value, so nothing is written back into
    // it.
    if (!m_slider->isEditing())
        m_slider->setValue(shown);
    m_percent->setText(QStringLiteral("%1 %").arg(percent(shown)));
    // The mute button and its label follow the mixer's level, not the draft: dragging to 0 shows
    // "0 %" at once, but the button changes only after the level is committed.
    static_cast<MuteButton*>(m_mute)->setMuted(level == 0.0f);
    const QString label = (level == 0.0f ? QStringLiteral("Unmute ") : QStringLiteral("Mute ")) + m_app.name;
    m_mute->setToolTip(label);
    m_mute->setAccessibleName(label);
    m_slider->setAccessibleName(m_app.name + QStringLiteral(" volume"));
    m_loudness->setAccessibleName(m_app.name + QStringLiteral(" loudness"));
    showLoudness();
}

} // namespace talvorn
