#pragma once

#include "TALVORN/apps/inventory/AppUpdateResult.h"
#include "TALVORN/apps/inventory/InstalledApplication.h"

#include <QWidget>

class QPushButton;

namespace talvorn {

class AppInventoryController;
class V3IconButton;

// One application in the installed-apps list: its icon, name and "version · id"; while the pointer is
// over it, Show in File Manager, Copy details and Open. A double click opens it. Every action is the
// controller's; the Open button is disabled while the controller would refuse.
class AppListRow final : public QWidget {
    Q_OBJECT

public:
    // `result`: the last check's answer for the application; an empty appID for none.
    AppListRow(const InstalledApplication& app, AppInventoryController& controller, const AppUpdateResult& result = {},
               QWidget* parent = nullptr);

    const InstalledApplication& app() const { return m_app; }
    QPushButton* openButton() const { return m_open; }
    // The version (left out when unknown) and the id.
    static QString detailLine(const InstalledApplication& app);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovering(bool hovering);

    InstalledApplication m_app;
    AppInventoryController& m_controller;
    QWidget* m_actions;
    QPushButton* m_open;
    bool m_hovering = false;
};

} // namespace talvorn
