#include "TALVORN/capture/page/CaptureRecordingHUD.h"

#include "TALVORN/capture/recording/ScreenRecordingController.h"
#include "TALVORN/vocabulary/ElapsedTime.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2PressStyle.h"
#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace talvorn {

namespace {

using Phase = ScreenRecordingController::Phase;

QFont buttonFont() { return KitFont::make(12.5, QFont::DemiBold, KitFont::Design::rounded); }

// Red, dark enough that white reads on it.
QColor stopFill(const QWidget* widget) {
    return KitSystemColors::behindWhiteText(KitSystemColors::red().resolve(KitEnvironment::appearance(widget)));
}

// A capsule with an optional symbol before its title, 28 pixels high.
class CapsuleButton final : public QAbstractButton {
public:
    std::function<QColor(const QWidget*)> fill;
    std::function<QColor(const QWidget*)> content;
    std::optional<QString> symbol;
    int padding = 12;

    explicit CapsuleButton(QWidget* parent)
        : QAbstractButton(parent) {
        setFont(buttonFont());
        setCursor(Qt::PointingHandCursor);
        V2PressStyle::apply(this);
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        int width = metrics.horizontalAdvance(text()) + 2 * padding;
        if (symbol)
            width += metrics.height() + 4;
        return {std::max(28, width), 28};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(capsule, fill(this));
        const QColor colour = content(this);
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(text());
        const int symbolSide = symbol ? metrics.height() - 2 : 0;
        const int gap = symbol ? 4 : 0;
        int x = (width() - textWidth - symbolSide - gap) / 2;
        if (symbol) {
            KitSymbols::paint(painter, QRectF(x, (height() - symbolSide) / 2.0, symbolSide, symbolSide), *symbol,
                              symbolSide * 0.8, colour);
            x += symbolSide + gap;
        }
        painter.setPen(colour);
        painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

class Dot final : public QWidget {
public:
    std::function<double()> opacity;

    explicit Dot(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(10, 10);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(opacity());
        painter.setPen(Qt::NoPen);
        painter.setBrush(KitSystemColors::red().resolve(KitEnvironment::appearance(this)));
        painter.drawEllipse(rect());
    }
};

} // namespace

CaptureRecordingHUD::CaptureRecordingHUD(ScreenRecordingController& recording, std::function<void()> stop,
                                         bool reduceMotion, Scheduler scheduler, QWidget* parent)
    : QWidget(parent)
    , m_recording(recording)
    , m_stopRecording(std::move(stop))
    , m_reduceMotion(reduceMotion)
    , m_scheduler(std::move(scheduler)) {
    setObjectName(QStringLiteral("captureRecordingHUD"));
    if (!m_scheduler)
        m_scheduler = [this](std::chrono::milliseconds delay, std::function<void()> work) {
            QTimer::singleShot(delay, this, std::move(work));
        };
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(10);

    auto* dot = new Dot(this);
    dot->opacity = [this] { return dotOpacity(); };
    m_dot = dot;
    row->addWidget(dot, 0, Qt::AlignVCenter);

    m_elapsed = new QLabel(this);
    m_elapsed->setObjectName(QStringLiteral("recordingElapsed"));
    m_elapsed->setFont(KitFont::make(14, QFont::DemiBold, KitFont::Design::rounded));
    m_elapsed->setMinimumWidth(64);
    m_elapsed->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(m_elapsed, 0, Qt::AlignVCenter);

    auto* stopButton = new CapsuleButton(this);
    stopButton->setObjectName(QStringLiteral("recordingStop"));
    stopButton->setText(tr("Stop"));
    stopButton->symbol = QStringLiteral("stop.fill");
    stopButton->fill = stopFill;
    stopButton->content = [](const QWidget*) { return QColor(Qt::white); };
    stopButton->setToolTip(tr("Stop and save the recording"));
    stopButton->setAccessibleName(tr("Stop"));
    connect(stopButton, &QAbstractButton::clicked, this, [this] {
        if (m_stopRecording && m_recording.phase() == Phase::recording)
            m_stopRecording();
    });
    m_stop = stopButton;
    row->addWidget(stopButton, 0, Qt::AlignVCenter);

    auto* discard = new CapsuleButton(this);
    discard->setObjectName(QStringLiteral("recordingDiscard"));
    discard->fill = [this](const QWidget* widget) {
        return m_confirmingDiscard ? QColor(128, 128, 128)
                                   : V2Button::fill(V2Button::Role::normal).resolve(KitEnvironment::appearance(widget));
    };
    discard->content = [this](const QWidget* widget) {
        return m_confirmingDiscard ? QColor(Qt::white)
                                   : KitSystemColors::secondaryLabel().resolve(KitEnvironment::appearance(widget));
    };
    discard->setToolTip(tr("Throw this recording away"));
    connect(discard, &QAbstractButton::clicked, this, &CaptureRecordingHUD::discardPressed);
    m_discard = discard;
    row->addWidget(discard, 0, Qt::AlignVCenter);
    setConfirming(false);

    // Full to 35 % and back, 0.8 s each way, for as long as the HUD shows.
    m_breath.setStartValue(0.0);
    m_breath.setEndValue(1.0);
    m_breath.setDuration(2 * breathMs);
    m_breath.setLoopCount(-1);
    connect(&m_breath, &QVariantAnimation::valueChanged, m_dot, qOverload<>(&QWidget::update));

    connect(&m_recording, &ScreenRecordingController::stateChanged, this, &CaptureRecordingHUD::follow);
    follow();
}

QString CaptureRecordingHUD::elapsedText() const { return m_elapsed->text(); }

double CaptureRecordingHUD::dotOpacity() const {
    if (!m_pulse || m_recording.phase() != Phase::recording)
        return 1.0;
    if (m_reduceMotion || m_breath.state() != QAbstractAnimation::Running)
        return dimmedOpacity;
    // Eased in and out on the way down and on the way back up.
    const double t = m_breath.currentValue().toDouble();
    const double half = t < 0.5 ? t * 2 : (1 - t) * 2;
    const double eased = half < 0.5 ? 2 * half * half : 1 - 2 * (1 - half) * (1 - half);
    return 1.0 - (1.0 - dimmedOpacity) * eased;
}

void CaptureRecordingHUD::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_pulse = true;
    follow();
}

void CaptureRecordingHUD::follow() {
    const Phase phase = m_recording.phase();
    switch (phase) {
    case Phase::preparing:
    case Phase::starting: m_elapsed->setText(tr("Starting…")); break;
    case Phase::saving: m_elapsed->setText(tr("Saving…")); break;
    case Phase::cancelling: m_elapsed->setText(tr("Discarding…")); break;
    case Phase::recording:
    case Phase::idle: m_elapsed->setText(formatElapsedTime(m_recording.metrics().seconds)); break;
    }
    m_stop->setEnabled(phase == Phase::recording);
    const bool breathes = m_pulse && !m_reduceMotion && phase == Phase::recording;
    if (breathes && m_breath.state() != QAbstractAnimation::Running)
        m_breath.start();
    else if (!breathes && m_breath.state() == QAbstractAnimation::Running)
        m_breath.stop();
    m_dot->update();
}

void CaptureRecordingHUD::discardPressed() {
    if (m_confirmingDiscard) {
        m_recording.cancel();
        return;
    }
    setConfirming(true);
    QPointer<CaptureRecordingHUD> self(this);
    m_scheduler(confirmWindow, [self] {
        if (self)
            self->setConfirming(false);
    });
}

void CaptureRecordingHUD::setConfirming(bool confirming) {
    m_confirmingDiscard = confirming;
    auto* discard = static_cast<CapsuleButton*>(m_discard);
    discard->setText(confirming ? tr("Discard?") : QStringLiteral("✕"));
    discard->padding = confirming ? 10 : 0;
    discard->setAccessibleName(confirming ? tr("Confirm discarding the recording") : tr("Discard the recording"));
    discard->updateGeometry();
    discard->update();
    adjustSize();
}

} // namespace talvorn
