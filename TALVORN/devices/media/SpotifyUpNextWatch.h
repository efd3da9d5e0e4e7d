#pragma once

#include <QStringList>
#include <QWidget>

namespace talvorn {

class SpotifyQueueController;

// The next items of the up-next queue, counted as one watcher of the queue while shown, so that the
// queue is polled only while somebody sees it.
class SpotifyUpNextWatch final : public QWidget {
    Q_OBJECT
public:
    SpotifyUpNextWatch(SpotifyQueueController& spotify, int count, bool light, QWidget* parent = nullptr);
    ~SpotifyUpNextWatch() override;

    // The rows' texts as shown ("Title — Artist").
    QStringList rowTexts() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void setWatching(bool watching);

    SpotifyQueueController& m_spotify;
    int m_count;
    bool m_light;
    bool m_watching = false;
    QWidget* m_list = nullptr;
    QList<QWidget*> m_rows;
};

} // namespace talvorn
