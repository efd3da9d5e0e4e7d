/*
 * Builds the Now page from its cards and copies the values of the source callbacks into them on
 * each refresh. The show and hide events start and stop the one-second timer and tell the
 * `showing` source about it.
 */
#include "TALVORN/island/views/IslandNowTab.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

IslandNowTab::IslandNowTab(Sources sources, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
    , m_status(new IslandStatusCard(std::move(actions.status)))
    , m_quick(new IslandQuickRow(std::move(actions.quick))) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(10);
    if (m_sources.nowPlaying) {
        m_media = new IslandMediaCard(std::move(actions.media));
        top->addWidget(m_media, 1);
    } else {
        top->addStretch(1);
    }
    top->addWidget(m_status, 0, Qt::AlignTop);
    // The cards have no parent until now; adding the row to the tab's own layout makes them its
    // children.
    column->addLayout(top);
    column->addWidget(m_quick);
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &IslandNowTab::refresh);
    refresh();
}

IslandNowTab::~IslandNowTab() {
    // The base destructor no longer reaches this class's `hideEvent`, so the last notice is given
    // here, unless hiding has already given it.
    if (m_showing && m_sources.showing)
        m_sources.showing(false);
}

void IslandNowTab::refresh() {
    if (m_sources.status)
        m_status->setStatus(m_sources.status());
    m_quick->setTextBusy(m_sources.textBusy && m_sources.textBusy());
    if (m_media)
        m_media->setNowPlaying(m_sources.nowPlaying());
}

void IslandNowTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The exchange makes each `true` pair with one `false`, even if show events repeat. The notice
    // goes out before the refresh reads the sources.
    if (!std::exchange(m_showing, true) && m_sources.showing)
        m_sources.showing(true);
    refresh();
    m_tick.start();
}

void IslandNowTab::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_tick.stop();
    if (std::exchange(m_showing, false) && m_sources.showing)
        m_sources.showing(false);
}

} // namespace talvorn
