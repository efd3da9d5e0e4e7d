#pragma once

#include "platform/statusitems/StatusItems.h"
#include "platform/testing/FakeStatusItem.h"

#include <QList>

namespace talvorn::platform {

// Makes fake items that start shown, as in a session with a tray. The items belong to the caller and
// must outlive the test's use of items(); the maker must outlive the items.
class FakeStatusItems final : public StatusItems {
public:
    std::unique_ptr<StatusItem> create(const QString& identifier) override {
        auto item = std::make_unique<FakeStatusItem>(identifier);
        item->setShown(m_shown);
        m_items.append(item.get());
        m_alive.append(item.get());
        item->setOnDestroyed([this](FakeStatusItem* gone) { m_alive.removeOne(gone); });
        return item;
    }

    // Whether items made from now on start shown.
    void setTrayPresent(bool present) { m_shown = present; }
    const QList<FakeStatusItem*>& items() const { return m_items; }
    // The items made and not yet destroyed, in the order they were made.
    const QList<FakeStatusItem*>& alive() const { return m_alive; }

private:
    QList<FakeStatusItem*> m_items;
    QList<FakeStatusItem*> m_alive;
    bool m_shown = true;
};

} // namespace talvorn::platform
