/*
 * Draws a dictation demo: a card with the words so far, a row of waveform bars, and a key with its
 * hint. Two clocks drive it. The loop's phase decides the words, the hint and whether the key is
 * held, while the waveform timer only asks for redraws, and the bar heights come from the wall
 * clock at paint time. updateWaveform() ties the two together and has to run whenever the phase,
 * visibility or reduced motion changes.
 */
#include "TALVORN/maintenance/onboarding/DictationScene.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"

#include <QDateTime>
#include <QPainter>
#include <cmath>

namespace talvorn {

namespace {

const QColor caretOrange(255, 138, 61);
const QColor listeningPink(226, 70, 143);

QColor white(double opacity) {
    QColor color(Qt::white);
    color.setAlphaF(float(opacity));
    return color;
}

// Seconds since 2001-01-01 00:00 UTC, the waveform's time base.
double secondsSince2001() {
    // The system clock counts from 1970; this is the 11,323 days up to 2001 in milliseconds.
    constexpr qint64 epochTo2001 = 978307200000;
    return double(QDateTime::currentMSecsSinceEpoch() - epochTo2001) / 1000.0;
}

} // namespace

// Phase 0 is empty, each word then takes one phase, and three more hold the full text. The 8 demo
// words give 12 phases, and the last argument, 9, is the first with the text complete and the key
// released. The counts are read from m_words, so it must be initialised before m_loop.
DictationScene::DictationScene(QStringList words, QObject* parent)
    : TourScene(parent)
    , m_words(std::move(words))
    , m_loop(int(m_words.size()) + 4, stepInterval, int(m_words.size()) + 1) {
    connect(&m_loop, &TourLoop::phaseChanged, this, [this] {
        // The timer is brought in line with the new phase before the redraw is requested.
        updateWaveform();
        emit changed();
    });
    m_waveform.setInterval(waveformFrame);
    connect(&m_waveform, &QTimer::timeout, this, &TourScene::changed);
}

const QStringList& DictationScene::demoWords() {
    static const QStringList words =
        QStringLiteral("Remind me to call Anna tomorrow at ten.").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words;
}

bool DictationScene::isListening(int phase) const { return phase >= 1 && phase <= m_words.size(); }

QString DictationScene::transcript(int phase) const {
    // Phase 3 gives the first three words; the clamp keeps the full text in the phases after the
    // last word.
    return m_words.mid(0, std::clamp<qsizetype>(phase, 0, m_words.size())).join(QLatin1Char(' '));
}

QString DictationScene::keyHint(int phase) const {
    return isListening(phase) ? QStringLiteral("Listening…") : QStringLiteral("Hold to speak");
}

QList<double> DictationScene::waveformHeights(bool active, double seconds) {
    QList<double> heights;
    for (int bar = 0; bar < 16; ++bar) {
        if (!active) {
            heights.push_back(6);
            continue;
        }
        // The mean of two sines stays within -1 and 1, so a bar is 12 to 48 high and fits the 50
        // high band. At 0 seconds bar 0 is 12 and bar 1 about 42.8. The factors on the bar number
        // put neighbouring bars out of step.
        const double wave = (std::sin(7 * seconds + 0.8 * bar) + std::sin(3.3 * seconds + 1.7 * bar)) / 2;
        heights.push_back(12 + 36 * std::abs(wave));
    }
    return heights;
}

void DictationScene::setShown(bool shown, bool reduceMotion) {
    // Both flags are set before the loop is touched, because a phase change runs updateWaveform(),
    // which reads them.
    m_shown = shown;
    m_reduceMotion = reduceMotion;
    if (shown)
        m_loop.start(reduceMotion);
    else
        m_loop.stop();
    // Comes after the start or stop, since it depends on the loop's current phase.
    updateWaveform();
}

void DictationScene::updateWaveform() {
    // An idle waveform, or one that may not move, does not redraw.
    if (m_shown && !m_reduceMotion && isListening(m_loop.phase()))
        m_waveform.start();
    else
        m_waveform.stop();
}

void DictationScene::paint(QPainter& painter, bool reduceMotion) const {
    const int phase = m_loop.shownPhase(reduceMotion);
    const bool listening = isListening(phase);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    // A column of the card (300 × 76 inside 14 of padding), the waveform (220 × 50) and the key row
    // (40 high), 22 apart, centred.
    const QSizeF card(300 + 28, 76 + 28);
    const double height = card.height() + 22 + 50 + 22 + 40;
    double y = (drawn.height() - height) / 2;
    const QRectF cardRect((drawn.width() - card.width()) / 2, y, card.width(), card.height());
    painter.setBrush(Qt::white);
    painter.drawPath(KitShapes::continuousRoundedRect(cardRect, 14));
    QColor ink(Qt::black);
    ink.setAlphaF(0.85f);
    painter.setPen(ink);
    painter.setFont(KitFont::make(17, QFont::Medium));
    painter.drawText(cardRect.adjusted(14, 14, -14, -14), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     transcript(phase));
    painter.setPen(Qt::NoPen);
    if (showsCaret(phase)) {
        painter.setBrush(caretOrange);
        painter.drawRect(QRectF(cardRect.x() + 15, cardRect.y() + 15, 2, 20));
    }
    y += card.height() + 22;

    const QList<double> bars =
        waveformHeights(listening && !reduceMotion, reduceMotion ? 0 : secondsSince2001());
    const double barsWidth = 16 * 6 + 15 * 5;
    double x = (drawn.width() - barsWidth) / 2;
    painter.setBrush(Qt::white);
    for (const double bar : bars) {
        const QRectF capsule(x, y + (50 - bar) / 2, 6, bar);
        painter.drawRoundedRect(capsule, 3, 3);
        x += 6 + 5;
    }
    y += 50 + 22;

    const QFont keyFont = KitFont::make(14, QFont::Bold, KitFont::Design::rounded);
    const QFont hintFont = KitFont::make(12, QFont::DemiBold);
    const QString key = QStringLiteral("Right Super");
    const double keyWidth = QFontMetricsF(keyFont).horizontalAdvance(key) + 32;
    const QString hint = keyHint(phase);
    const double hintWidth = QFontMetricsF(hintFont).horizontalAdvance(hint);
    const double rowWidth = keyWidth + 8 + hintWidth;
    QRectF keyRect((drawn.width() - rowWidth) / 2, y, keyWidth, 40);
    painter.save();
    if (listening) {
        // Scales about the key's centre: moving it to the origin and back leaves that point fixed,
        // and the 40 high key is drawn 37.6 high. The inner save and restore keep the scale off
        // the hint, which is placed from the unscaled rectangle and so does not shift with the
        // press.
        painter.translate(keyRect.center());
        painter.scale(0.94, 0.94);
        painter.translate(-keyRect.center());
    }
    painter.setBrush(listening ? white(1) : white(0.2));
    painter.drawPath(KitShapes::continuousRoundedRect(keyRect, 10));
    painter.setPen(listening ? listeningPink : QColor(Qt::white));
    painter.setFont(keyFont);
    painter.drawText(keyRect, Qt::AlignCenter, key);
    painter.restore();
    painter.setPen(white(0.9));
    painter.setFont(hintFont);
    painter.drawText(QRectF(keyRect.right() + 8, y, hintWidth + 2, 40), Qt::AlignLeft | Qt::AlignVCenter, hint);
    painter.restore();
}

} // namespace talvorn
