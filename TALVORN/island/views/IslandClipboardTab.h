#pragma once

#include <QAbstractButton>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QScrollArea;

namespace talvorn {

class IslandButton;
class IslandEmptyCard;

// A clipboard record as the island's Clipboard tab shows it.
struct IslandClip {
    enum class Kind { text, link, image, files };
    QUuid id;
    QString title;
    Kind kind = Kind::text;
    // The text of a text record.
    QString text;
    QUrl link;
    // How many files a files record holds.
    int files = 0;
    // The application it was copied from, where known.
    std::optional<QString> application;
    QDateTime createdAt;
    friend bool operator==(const IslandClip&, const IslandClip&) = default;
};

// "5 sec ago", "3 min ago", "2 hr ago", "4 days ago"… : a creation time from now, in numbers and
// short units.
QString islandRelativeTime(const QDateTime& then, const QDateTime& now);

// One record of the tab: its preview by kind, and under it where and when it was copied, or "Copied"
// with a green mark and border once this tab copied it.
class IslandClipChip final : public QAbstractButton {
public:
    static constexpr QSize size{132, 100};
    IslandClipChip(IslandClip clip, QWidget* parent = nullptr);

    const IslandClip& clip() const { return m_clip; }
    void setCopied(bool copied);
    bool isCopied() const { return m_copied; }
    void setThumbnail(const QImage& thumbnail);
    // What the preview says for a record that is not a picture.
    static QString previewText(const IslandClip& clip);
    // The line under the preview when not copied.
    static QString bottomLine(const IslandClip& clip, const QDateTime& now);

    QSize sizeHint() const override { return size; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    IslandClip m_clip;
    bool m_copied = false;
    bool m_hovering = false;
    QImage m_thumbnail;
};

// The open island's Clipboard tab: the twelve newest records as chips in a row that scrolls sideways;
// a click copies one again and marks it. With history off it offers to turn it on; with none yet it
// says so. "Open Clipboard" shows the Clipboard page.
class IslandClipboardTab final : public QWidget {
public:
    static constexpr int shownLimit = 12;
    struct State {
        bool enabled = false;
        QList<IslandClip> clips;
        friend bool operator==(const State&, const State&) = default;
    };
    struct Actions {
        // Puts the record on the clipboard again; false when nothing was started (history busy).
        std::function<bool(const QUuid&)> copy = {};
        std::function<void()> turnOn = {};
        // Closes the island and shows the Clipboard page.
        std::function<void()> openClipboard = {};
        // Loads a picture record's small thumbnail and hands it back, later, on the main thread.
        std::function<void(const QUuid&, std::function<void(const QImage&)>)> loadThumbnail = {};
    };

    // The records shown: newest first by creation (ties keep their order), the first twelve.
    static QList<IslandClip> shown(const QList<IslandClip>& clips);

    explicit IslandClipboardTab(Actions actions, QWidget* parent = nullptr);
    void setState(const State& state);
    const State& state() const { return m_state; }
    const QList<IslandClipChip*>& chips() const { return m_chips; }
    std::optional<QUuid> copied() const { return m_copied; }
    // The message standing in for the records (history off, or none yet); empty while records show.
    QString message() const;
    QString footer() const;
    IslandButton* turnOnButton() const;
    QAbstractButton* openButton() const { return m_open; }

private:
    void rebuild();
    void copy(IslandClipChip* chip);

    Actions m_actions;
    State m_state;
    bool m_built = false;
    std::optional<QUuid> m_copied;
    QList<IslandClipChip*> m_chips;
    IslandEmptyCard* m_card;
    QScrollArea* m_scroll;
    QHBoxLayout* m_row;
    QLabel* m_footer;
    QAbstractButton* m_open;
};

} // namespace talvorn
