#pragma once

#include "TALVORN/apps/inventory/InstalledApplication.h"

#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;

namespace talvorn {

class AppInventoryController;

// One application in a list of the Apps page: icon, name over a detail line, an optional size bar, the
// size, and Open, Show in File Manager and Uninstall. The actions show while the pointer is over the
// row, or always when the row offers uninstalling. A double click opens the application.
class AppRow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int iconSide = 34;
    static constexpr int barWidth = 110;

    AppRow(const InstalledApplication& app, const QString& detail, const QString& size, std::optional<double> fraction,
           bool offersUninstall, AppInventoryController& inventory, std::function<void()> uninstall,
           QWidget* parent = nullptr);

    const InstalledApplication& app() const { return m_app; }
    QPushButton* openButton() const { return m_open; }
    QWidget* actions() const { return m_actions; }
    QString detail() const { return m_detail; }
    QString size() const { return m_size; }
    std::optional<double> fraction() const { return m_fraction; }
    // The width of the bar's fill on a track `track` wide: never below 4 points.
    static qreal fillWidth(qreal track, double fraction);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovering(bool hovering);

    InstalledApplication m_app;
    QString m_detail;
    QString m_size;
    std::optional<double> m_fraction;
    bool m_offersUninstall;
    AppInventoryController& m_inventory;
    QWidget* m_actions = nullptr;
    QPushButton* m_open = nullptr;
    bool m_hovering = false;
};

// The icon of an installed application from its entry's Icon (a theme name or a file).
QIcon installedApplicationIcon(const InstalledApplication& app);

} // namespace talvorn
