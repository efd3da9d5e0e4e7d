#pragma once

#include "TALVORN/windows/switcher/SwitcherEnums.h"
#include "TALVORN/windows/switcher/SwitcherWindow.h"
#include "TALVORN/windows/switcher/SwitcherWindowCommand.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QMenu;

namespace talvorn {

class SwitcherWindowLights;

// One window of the switcher's list: a button that activates it, drawn as a preview with a caption, an
// application icon with its title, or a row of the compact list, with a badge for a minimised window,
// a hidden application or a hidden preview, the selection's highlight, and the window buttons while
// the pointer is over it. It only draws and forwards: `action` activates, `command` runs a window
// command, both bound by the panel.
class SwitcherWindowCard final : public QWidget {
    Q_OBJECT
public:
    struct Values {
        SwitcherWindow window;
        std::optional<QImage> image;
        bool selected = false;
        SwitcherPresentation presentation = SwitcherPresentation::thumbnails;
        bool previewHidden = false;
        // The process whose windows are TALVORN's own.
        qint32 ownPid = 0;
    };

    SwitcherWindowCard(Values values, std::function<void(SwitcherWindowCommand)> command,
                       std::function<void()> action, QWidget* parent = nullptr);

    const SwitcherWindow& window() const { return m_values.window; }
    // Shows another window, or the same one anew, in place.
    void setValues(Values values);
    void setCommand(std::function<void(SwitcherWindowCommand)> command) { m_command = std::move(command); }
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    // Switches to the card's window, as a click on it does.
    void activate();
    bool isSelected() const { return m_values.selected; }
    void setSelected(bool selected);
    // Tells a reader whether the card is selected, and gives it the reader's focus when it is. A card
    // not on screen tells nothing as its selection changes: its panel tells the choice once it shows.
    void tellSelection();
    void setImage(std::optional<QImage> image);
    bool isHovering() const { return m_hovering; }
    // The picture shown since the last paint (its pixmap's cache key), 0 before the first: a new key
    // means the card was drawn again.
    qint64 pictureKey() const { return m_picture ? m_picture->pixmap.cacheKey() : 0; }
    // Whether the preview well shows the window's picture rather than its application's icon.
    bool showsPreview() const;
    // The badge shown: "Minimized", "Hidden app", "Preview hidden", or empty.
    QString badge() const;
    // The context menu's items, in order ("" for a separator), with whether each is enabled.
    QList<std::pair<QString, bool>> menuItems() const;
    SwitcherWindowLights* lights() const;

    static QString accessibilityLabel(const SwitcherWindow& window, bool previewHidden);

signals:
    void contextMenuRequested(const QPoint& globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Everything draw() reads: two equal keys draw the same picture.
    struct DrawnKey {
        QString title;
        QString appName;
        bool minimized = false;
        bool hidden = false;
        bool previewHidden = false;
        bool selected = false;
        bool hovering = false;
        SwitcherPresentation presentation = SwitcherPresentation::thumbnails;
        // The preview's, 0 when none is drawn.
        qint64 image = 0;
        qint64 icon = 0;
        QSize size;
        qreal ratio = 1;
        friend bool operator==(const DrawnKey&, const DrawnKey&) = default;
    };
    struct Picture {
        DrawnKey key;
        QPixmap pixmap;
    };
    DrawnKey drawnKey() const;
    // Draws the card; paintEvent shows it from a picture, drawn again only when what it shows changed.
    void draw(QPainter& painter);
    // Asks for a paint; the picture to show is chosen by what the card shows then.
    void redraw();
    void paintIcon(QPainter& painter, const QRectF& area) const;
    void paintBadge(QPainter& painter, const QPointF& topRight) const;
    void placeLights();
    void setHovering(bool hovering);
    void updateAccessibility();
    // The tooltip and accessible texts of the window shown, and its icon when `findIcon`.
    void describeWindow(bool findIcon);

    Values m_values;
    std::function<void(SwitcherWindowCommand)> m_command;
    std::function<void()> m_action;
    QIcon m_icon;
    bool m_hovering = false;
    QPointer<SwitcherWindowLights> m_lights;
    // The picture shown last, and the last one drawn without a window preview: every session starts
    // without previews, so a card given back its window shows at once what it showed before its
    // preview came, instead of drawing it again while the user waits for the panel.
    std::optional<Picture> m_picture;
    std::optional<Picture> m_plainPicture;
};

} // namespace talvorn
