#pragma once

#include "TALVORN/apps/page/AppsPageLists.h"
#include "TALVORN/kit/V3SectionItem.h"

#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace talvorn::platform {
class Defaults;
}

namespace talvorn {

class AppInsights;
class AppInventoryController;
class AppsExtrasController;
class KitText;
class Navigation;
class UninstallController;
class V3Page;
class V3Section;

// The Apps page: find an app by name or id, the recently used, the largest and those not opened for
// three months, every app as tiles in a chosen order, then the leftovers and packages sections. Every
// app can be opened, shown in the file manager, looked at in its card and handed to the Uninstaller,
// whose sheet opens over the page; the update check runs from the first section. It owns no data.
class AppsPageV2 final : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        AppInventoryController& inventory;
        AppInsights& insights;
        Navigation& navigation;
        platform::Defaults& defaults;
        // Null while the Uninstaller has not started in this session.
        UninstallController* uninstaller = nullptr;
        // Null while the leftovers have not started.
        AppsExtrasController* extras = nullptr;
        std::function<void(const QList<QString>& paths)> reveal;
        QString ownBundleID;
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    };

    explicit AppsPageV2(Dependencies dependencies, QWidget* parent = nullptr);
    ~AppsPageV2() override;

    static QList<V3SectionItem> sectionItems();

    V3Page* page() const { return m_page; }
    QLineEdit* searchField() const { return m_search; }
    AppsPageLists::Order order() const { return m_order; }
    void setOrder(AppsPageLists::Order order);
    bool showsAll() const { return m_showsAll; }
    // The hand-off: asks the Uninstaller to scan the app and opens its sheet whatever it answers.
    void uninstall(const InstalledApplication& app);
    void openUninstallSheet();
    V3Section* section(const QString& id) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<InstalledApplication> apps() const;
    void refresh();
    void refreshSearch();
    void refreshLists();
    void refreshUpdateControl();
    void followRouter();

    Dependencies m_deps;
    V3Page* m_page = nullptr;
    QLineEdit* m_search = nullptr;
    QWidget* m_results = nullptr;
    QWidget* m_updateControl = nullptr;
    QWidget* m_recent = nullptr;
    QWidget* m_largest = nullptr;
    QWidget* m_unused = nullptr;
    QWidget* m_every = nullptr;
    QList<QPushButton*> m_orderButtons;
    QHash<QString, V3Section*> m_sections;
    AppsPageLists::Order m_order = AppsPageLists::Order::name;
    bool m_showsAll = false;
    QStringList m_listedPaths;
    // What the lists show now, to leave them alone when nothing they show changed.
    QByteArray m_shownKey;
};

} // namespace talvorn
