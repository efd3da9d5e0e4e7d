#pragma once

#include "TALVORN/capture/library/CaptureItem.h"
#include "TALVORN/capture/library/CaptureMetadata.h"

#include <QImage>
#include <QList>
#include <QStringList>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QMenu;

namespace talvorn {

class CaptureCoordinator;
class CaptureThumbnails;

// One capture of "Your captures", as a card of the grid or a line of the list: its picture, name,
// badges (notes, reminder, favourite, recording and its length), age, size, collection and first tag,
// the five actions that show while the pointer rests on it, and a menu of everything else that can be
// done to one capture. Every change goes to the library or the coordinator; what changes the page
// (selection, details, preview, rename, a failure) goes back through the callbacks. Main thread.
// (Named apart from the Home screen's capture tile, which is another view.)
class CaptureItemTile final : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize thumbnailPoints{280, 180};
    static constexpr int pictureHeight = 132;
    static constexpr int gridHeight = 176;
    static constexpr int rowHeight = 58;
    // The heights as shown: the picture keeps its size, while the lines of text under it (a grid tile)
    // or beside it (a list line) grow with the desktop's text size.
    static int shownGridHeight();
    static int shownRowHeight();

    struct Callbacks {
        // A click on the picture (a list line: anywhere); `toggle` when Ctrl was held.
        std::function<void(bool toggle)> select;
        std::function<void()> rename;
        std::function<void()> details;
        std::function<void()> quickLook;
        std::function<void(const QString& message)> failed;
        // Opens the capture in its editor (a recording in the motion editor).
        std::function<void()> open;
        // Moves the capture to the Trash at once; empty: no Trash here, and nothing offers it.
        std::function<void()> moveToTrash;
        // Fills the "Share…" submenu with what can take the capture; empty: no Share… here.
        std::function<void(QMenu* menu)> share = {};
    };

    CaptureItemTile(const CaptureItem& item, const CaptureMetadata& information, CaptureCoordinator& capture,
                    CaptureThumbnails& thumbnails, bool selected, bool row, Callbacks callbacks,
                    QWidget* parent = nullptr);

    // The browser builds a tile again with new values by updating it in place.
    void update(const CaptureItem& item, const CaptureMetadata& information, bool selected, bool row);
    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }

    const CaptureItem& item() const { return m_item; }
    bool isSelected() const { return m_selected; }
    bool isRow() const { return m_row; }
    bool isHovering() const { return m_hovering; }
    bool copied() const { return m_copied; }
    const std::optional<QImage>& thumbnail() const { return m_thumbnail; }
    const std::optional<double>& duration() const { return m_duration; }
    // "Screenshot name, favorite".
    QString accessibilityLabel() const;
    // "yesterday · 1.2 MB · Trips · #beach".
    QString caption() const;
    // The hover actions, in order: Copy, Edit, Details, Show in Files, Move to Trash.
    QList<QAbstractButton*> hoverButtons() const { return m_hoverButtons; }
    // The actions assistive technologies offer: select (the default), Edit or Open, Details, Copy, Show in
    // Files and, with a Trash, Move to Trash.
    QStringList accessibleActions() const;
    void performAccessibleAction(const QString& name);
    // The context menu as it would open now.
    QMenu* makeMenu();

    // What the hover actions and the menu do.
    void copy();
    void edit();

    // "just now", "5 minutes ago", "yesterday", "3 days ago", else the date.
    static QString relativeDate(const QDateTime& date, const QDateTime& now);
    static QString baseName(const CaptureItem& item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void load();
    void setHovering(bool hovering);
    void placeButtons();
    QRect pictureRect() const;
    bool inClickArea(const QPoint& point) const;
    QAbstractButton* makeHoverButton(const QString& symbol, const QString& text);
    void refreshButtons();

    CaptureItem m_item;
    CaptureMetadata m_information;
    CaptureCoordinator& m_capture;
    CaptureThumbnails& m_thumbnails;
    bool m_selected;
    bool m_row;
    Callbacks m_callbacks;
    std::optional<QImage> m_thumbnail;
    std::optional<double> m_duration;
    bool m_hovering = false;
    bool m_copied = false;
    quint64 m_load = 0;
    std::optional<QPoint> m_pressAt;
    QAbstractButton* m_star;
    QList<QAbstractButton*> m_hoverButtons;
};

} // namespace talvorn
