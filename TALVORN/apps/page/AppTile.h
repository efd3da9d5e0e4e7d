#pragma once

#include "TALVORN/apps/inventory/InstalledApplication.h"
#include "TALVORN/apps/page/AppFacts.h"

#include <QAbstractButton>
#include <QPointer>
#include <functional>
#include <optional>

namespace talvorn {

class AppDetailCard;
class AppInventoryController;

// One application as a tile: icon, name and an optional caption. A click opens its detail card in a
// popup under the tile; the context menu holds Open, Show in File Manager and Uninstall….
class AppTile final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int tileWidth = 100;
    static constexpr int iconSide = 52;

    AppTile(const InstalledApplication& app, std::optional<QString> caption, AppInventoryController& inventory,
            AppFacts facts, std::function<void()> uninstall, QWidget* parent = nullptr);
    ~AppTile() override;

    const InstalledApplication& app() const { return m_app; }
    const std::optional<QString>& caption() const { return m_caption; }
    // The open detail card, if any.
    AppDetailCard* card() const;
    void showCard();

    QSize sizeHint() const override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    InstalledApplication m_app;
    std::optional<QString> m_caption;
    AppInventoryController& m_inventory;
    AppFacts m_facts;
    std::function<void()> m_uninstall;
    bool m_hovering = false;
    QPointer<AppDetailCard> m_card;
};

} // namespace talvorn
