#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

namespace talvorn {

// The media commands as the island's buttons send them.
enum class IslandMediaCommand { previous, playPause, next };

// What plays now, as the island's media card shows it; fed by whoever reads the players.
struct IslandNowPlaying {
    QString title;
    QString artist;
    // The playing application's name.
    QString application;
    bool playing = false;
    friend bool operator==(const IslandNowPlaying&, const IslandNowPlaying&) = default;
};

// A round transport button: previous and next on a faint disc that brightens under the pointer, play
// or pause on a disc of the card's accent. It grows a little under the pointer and bounces on every
// click; its tooltip names the command, whatever plays.
class IslandMediaButton final : public QAbstractButton {
public:
    IslandMediaButton(IslandMediaCommand command, std::function<void()> action, QWidget* parent = nullptr);

    IslandMediaCommand command() const { return m_command; }
    void setPlaying(bool playing);
    void setAccent(const QColor& accent);
    // "pause.fill" while something plays, "play.fill" otherwise, for the middle button.
    QString symbol() const;
    static QString title(IslandMediaCommand command);
    static double discSide(IslandMediaCommand command) { return command == IslandMediaCommand::playPause ? 32 : 26; }
    bool isHovering() const { return m_hovering; }
    // Raised by one on every click, before the action runs.
    qint64 presses() const { return m_pressed; }
    double scale() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    IslandMediaCommand m_command;
    std::function<void()> m_action;
    bool m_playing = false;
    QColor m_accent;
    bool m_hovering = false;
    qint64 m_pressed = 0;
    QVariantAnimation m_bounce;
};

// The Now tab's media card: what plays and by which application, with the three transport buttons;
// "Nothing is playing" without a song.
class IslandMediaCard final : public QWidget {
public:
    explicit IslandMediaCard(std::function<void(IslandMediaCommand)> send, QWidget* parent = nullptr);

    void setNowPlaying(const std::optional<IslandNowPlaying>& nowPlaying);
    const std::optional<IslandNowPlaying>& nowPlaying() const { return m_nowPlaying; }
    IslandMediaButton& button(IslandMediaCommand command) const;

    QSize sizeHint() const override { return {260, 104}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<IslandNowPlaying> m_nowPlaying;
    IslandMediaButton* m_buttons[3];
};

} // namespace talvorn
