/*
 * Shows the first items of the controller's queue as rows under a small heading. The controller's
 * changed signal leads to refresh, which adds or drops rows at the end and rewrites the texts of
 * those that stay. Show events, hide events and the destructor all pass through setWatching, which
 * keeps the start and stop calls to the controller in pairs.
 */
#include "TALVORN/devices/media/SpotifyUpNextWatch.h"

#include "TALVORN/devices/media/MediaPlainLabel.h"
#include "TALVORN/devices/media/SpotifyQueueController.h"
#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace talvorn {

// A negative count becomes 0. Otherwise refresh would aim for, say, -1 rows and go on taking rows
// from an empty list.
SpotifyUpNextWatch::SpotifyUpNextWatch(SpotifyQueueController& spotify, int count, bool light, QWidget* parent)
    : QWidget(parent), m_spotify(spotify), m_count(std::max(0, count)), m_light(light) {
    setObjectName(QStringLiteral("spotifyUpNext"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_list = new QWidget;
    m_list->setAccessibleName(QStringLiteral("Up next"));
    auto* column = new QVBoxLayout(m_list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const QColor ink = light ? QColor(255, 255, 255, 140) : QColor(0x6e, 0x6e, 0x73);
    column->addWidget(new KitText(QStringLiteral("Up next"), KitFont::make(10.5, QFont::Bold), AdaptiveColor::fixed(ink)));
    outer->addWidget(m_list);
    connect(&spotify, &SpotifyQueueController::changed, this, &SpotifyUpNextWatch::refresh);
    refresh();
}

// A widget destroyed while shown still gives its watch back here, so the controller has to outlive
// it.
SpotifyUpNextWatch::~SpotifyUpNextWatch() {
    setWatching(false);
}

// Calls the controller on a change of state alone, so a hide followed by destruction takes away
// one watcher, not two.
void SpotifyUpNextWatch::setWatching(bool watching) {
    if (m_watching == watching)
        return;
    m_watching = watching;
    if (watching)
        m_spotify.startWatching();
    else
        m_spotify.stopWatching();
}

void SpotifyUpNextWatch::showEvent(QShowEvent* event) {
    setWatching(true);
    QWidget::showEvent(event);
}

void SpotifyUpNextWatch::hideEvent(QHideEvent* event) {
    setWatching(false);
    QWidget::hideEvent(event);
}

QStringList SpotifyUpNextWatch::rowTexts() const {
    QStringList texts;
    for (QWidget* row : m_rows)
        texts.append(row->accessibleName());
    return texts;
}

void SpotifyUpNextWatch::refresh() {
    const QList<SpotifyQueueItem>& queue = m_spotify.queue();
    // Hides the inner list and not this widget, whose hide event would end the watch and with it
    // the news of a queue that fills again.
    m_list->setVisible(m_spotify.isConnected() && !queue.isEmpty());
    const qsizetype shown = std::min<qsizetype>(m_count, queue.size());
    auto* column = static_cast<QVBoxLayout*>(m_list->layout());
    // With a count of 3 and 5 queued items, 3 rows stand; when the queue falls to 1, the last two
    // are deleted, which also takes them out of the layout.
    while (m_rows.size() > shown)
        delete m_rows.takeLast();
    while (m_rows.size() < shown) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto* art = new QLabel;
        art->setFixedSize(18, 18);
        art->setStyleSheet(QStringLiteral("background: rgba(128,128,128,77); border-radius: 3px;"));
        line->addWidget(art);
        auto* title = mediaPlainLabel(KitFont::make(11.5, QFont::DemiBold), false);
        if (m_light)
            title->setStyleSheet(QStringLiteral("color: white;"));
        title->setObjectName(QStringLiteral("upNextTitle"));
        line->addWidget(title);
        auto* artist = mediaPlainLabel(KitFont::make(11, QFont::Normal), false);
        artist->setObjectName(QStringLiteral("upNextArtist"));
        line->addWidget(artist, 1);
        column->addWidget(row);
        m_rows.append(row);
    }
    for (qsizetype index = 0; index < shown; ++index) {
        QWidget* row = m_rows[index];
        const SpotifyQueueItem& item = queue[index];
        // Finds the labels by the object names given when the row was made; the two places must
        // agree, as the result is used unchecked.
        row->findChild<QLabel*>(QStringLiteral("upNextTitle"))->setText(item.title);
        row->findChild<QLabel*>(QStringLiteral("upNextArtist"))->setText(item.artist);
        row->setAccessibleName(item.artist.isEmpty() ? item.title : item.title + QStringLiteral(" — ") + item.artist);
    }
}

} // namespace talvorn
