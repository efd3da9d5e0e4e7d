#pragma once

#include "TALVORN/apps/inventory/InstalledApplication.h"

#include <QAbstractButton>

namespace talvorn {

// One application in the Uninstaller's picker; a click starts its scan.
class UninstallPickTile final : public QAbstractButton {
    Q_OBJECT

public:
    UninstallPickTile(const InstalledApplication& app, QWidget* parent = nullptr);
    const InstalledApplication& app() const { return m_app; }
    QSize sizeHint() const override { return {92, 84}; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    InstalledApplication m_app;
    bool m_hovering = false;
};

} // namespace talvorn
