/*
 * Switches one column between two states: header and chips while the controller has no run, the
 * timer's face while it has one. A chip press only calls the controller; the tile itself changes
 * when runChanged leads to refresh, which also starts or stops the one-second tick. The controller
 * is held weakly, so after its end presses and ticks do nothing.
 */
#include "TALVORN/shell/tiles/TimerTile.h"

#include "TALVORN/kit/DSChip.h"
#include "TALVORN/launcher/timer/Timer.h"
#include "TALVORN/launcher/timer/TimerPage.h"
#include "TALVORN/shell/tiles/TileHeader.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace talvorn {

TimerTile::TimerTile(TimerController& timer, QWidget* parent)
    : QWidget(parent)
    , m_timer(&timer)
    , m_header(new TileHeader(QStringLiteral("timer"), DSCategory::work, false, QStringLiteral("Timer"),
                              QStringLiteral("Nothing running")))
    , m_chipRow(new QWidget)
    , m_face(new TimerFace(timer, true))
    , m_tick(new QTimer(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_header);
    auto* chipLine = new QHBoxLayout(m_chipRow);
    chipLine->setContentsMargins(0, 0, 0, 0);
    chipLine->setSpacing(5);
    const auto chip = [this, chipLine](const QString& title, auto start) {
        auto* button = new DSChip(title, std::nullopt, false);
        button->setOneShot(true);
        button->setFocusPolicy(Qt::TabFocus);
        connect(button, &QAbstractButton::clicked, this, [this, start] {
            if (m_timer)
                start(*m_timer);
        });
        chipLine->addWidget(button, 0, Qt::AlignVCenter);
        m_chips.append(button);
    };
    // The countdowns are given in seconds: 300 is 5 minutes and 1500 is 25.
    chip(QStringLiteral("5 min"), [](TimerController& t) { t.startCountdown(300); });
    chip(QStringLiteral("25 min"), [](TimerController& t) { t.startCountdown(1500); });
    chip(QStringLiteral("Focus"), [](TimerController& t) { t.start(); });
    chipLine->addStretch(1);
    column->addWidget(m_chipRow);
    column->addWidget(m_face, 1);
    column->addStretch(1);
    setAccessibleName(QStringLiteral("Timer"));
    // The face keeps time only while a run is present.
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, [this] {
        if (m_timer)
            m_face->setNow(m_timer->now());
    });
    connect(&timer, &TimerController::runChanged, this, &TimerTile::refresh);
    // runChanged reports only later changes, so this call picks up a run that is already going
    // when the tile is built.
    refresh();
}

QString TimerTile::subtitle() const {
    return m_header->subtitle();
}

void TimerTile::refresh() {
    const bool running = m_timer && m_timer->run().has_value();
    m_header->setVisible(!running);
    m_chipRow->setVisible(!running);
    m_face->setVisible(running);
    if (running) {
        // The face gets the time at once because the first timeout comes a full second after
        // start; without this it would show an older time until then.
        m_face->setNow(m_timer->now());
        m_tick->start();
    } else {
        m_tick->stop();
    }
}

} // namespace talvorn
