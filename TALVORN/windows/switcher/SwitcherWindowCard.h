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
    bool isSelected() const { return m_values.selected; }
    void setSelected(bool selected);
    void setImage(std::optional<QImage> image);
    bool isHovering() const { return m_hovering; }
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
    // Draws the card; paintEvent shows it from m_picture, drawn again only when what it shows changed.
    void draw(QPainter& painter);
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
    QPixmap m_picture;
};

} // namespace talvorn
