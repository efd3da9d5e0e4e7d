#pragma once

#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3SwitchTile.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/notch/NotchOrderRow.h"
#include "platform/testing/FakeDefaults.h"

#include <QAbstractButton>
#include <gtest/gtest.h>
#include <memory>

namespace talvorn::testing {

// The interface settings of the Notch page's tests, on in-memory defaults.
struct NotchSettingsFixture : ::testing::Test {
    std::shared_ptr<platform::FakeDefaults> defaults = std::make_shared<platform::FakeDefaults>();
    InterfaceSettings interface{defaults};
    const InterfacePreferences& preferences() const { return interface.preferences(); }
};

// The user's flip of a tile's or a row's switch (setChecked only shows a value).
inline void flip(QWidget* holder) {
    ASSERT_TRUE(holder);
    // KitSwitch has no meta-object of its own: looked up among children it would match any button.
    auto* toggle = dynamic_cast<KitSwitch*>(holder);
    if (auto* row = qobject_cast<NotchOrderRow*>(holder))
        toggle = row->toggle();
    if (!toggle)
        toggle = holder->findChild<KitSwitch*>();
    ASSERT_TRUE(toggle);
    toggle->click();
}

inline bool checked(const QWidget* holder) {
    const auto* toggle = dynamic_cast<const KitSwitch*>(holder);
    if (const auto* row = qobject_cast<const NotchOrderRow*>(holder))
        toggle = row->toggle();
    if (!toggle)
        toggle = holder->findChild<KitSwitch*>();
    return toggle && toggle->isChecked();
}

} // namespace talvorn::testing
