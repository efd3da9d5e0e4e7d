#pragma once

#include "platform/statusitems/StatusItems.h"
#include "platform/testing/FakeStatusItem.h"

#include <QList>

namespace talvorn::platform {

// Makes fake items that start shown, as in a session with a tray. The items belong to the caller and
// must outlive the test's use of items().
class FakeStatusItems final : public StatusItems {
public:
    std::unique_ptr<StatusItem> create(const QString& identifier) override {
        auto item = std::make_unique<FakeStatusItem>(identifier);
        item->setShown(m_shown);
        m_items.append(item.get());
        return item;
    }

    // Whether items made from now on start shown.
    void setTrayPresent(bool present) { m_shown = present; }
    const QList<FakeStatusItem*>& items() const { return m_items; }

private:
    QList<FakeStatusItem*> m_items;
    bool m_shown = true;
};

} // namespace talvorn::platform
