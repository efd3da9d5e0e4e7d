#pragma once

#include "TALVORN/apps/inventory/InstalledApplication.h"
#include "TALVORN/apps/page/AppFacts.h"

#include <QFrame>
#include <functional>

class QAbstractButton;

namespace talvorn {

class AppInventoryController;

// The card of one application: its header, size, last use, use count where known, where it lies, how
// it updates, and Open, Show in File Manager and Uninstall….
class AppDetailCard final : public QFrame {
    Q_OBJECT

public:
    static constexpr int cardWidth = 340;

    AppDetailCard(const InstalledApplication& app, const AppFacts& facts, AppInventoryController& inventory,
                  std::function<void()> uninstall, QWidget* parent = nullptr);

    // Label and value of each fact row, in order.
    const QList<std::pair<QString, QString>>& facts() const { return m_rows; }
    QString headerLine() const { return m_header; }
    QAbstractButton* openButton() const { return m_open; }
    QAbstractButton* uninstallButton() const { return m_uninstallButton; }

    static QString folderText(const InstalledApplication& app, const QString& home);

private:
    QList<std::pair<QString, QString>> m_rows;
    QString m_header;
    QAbstractButton* m_open = nullptr;
    QAbstractButton* m_uninstallButton = nullptr;
};

} // namespace talvorn
