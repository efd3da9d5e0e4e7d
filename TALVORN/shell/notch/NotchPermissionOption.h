#pragma once

#include "TALVORN/shell/mainwindow/InterfacePreferences.h"

#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

namespace talvorn {

class InterfaceSettings;
class KitText;
class NotchPolledFlag;
class V3OptionRow;

// A switch of the Notch page whose source needs something of the desktop first: the row, an optional
// note shown while the option is on, and, while it is on and the need is unmet, a warning that goes
// within one tick of the need being met. The switch shows what the island derives from the saved
// option and stores exactly the new state. The three the page holds: the indicator keys (the keys
// taken from the desktop), notifications from other programs (the desktop's notifications watched)
// and Do Not Disturb (the desktop tells its state).
class NotchPermissionOption final : public QWidget {
    Q_OBJECT

public:
    using Field = std::optional<bool> InterfacePreferences::*;
    struct Texts {
        QString title;
        QString hint;
        std::optional<QString> note;
        QString warning;
    };

    // `met` tells whether the need is met now; none counts as met.
    NotchPermissionOption(InterfaceSettings& interface, Field field, Texts texts, std::chrono::milliseconds interval,
                          std::function<bool()> met, QWidget* parent = nullptr);

    static NotchPermissionOption* indicatorKeys(InterfaceSettings& interface, std::function<bool()> keysTaken);
    static NotchPermissionOption* notifications(InterfaceSettings& interface, std::function<bool()> watched);
    static NotchPermissionOption* focus(InterfaceSettings& interface, std::function<bool()> readable);

    bool isOn() const;
    V3OptionRow* optionRow() const { return m_row; }
    // Null for an option without a note.
    KitText* note() const { return m_note; }
    QWidget* warning() const { return m_warning; }
    NotchPolledFlag& need() const { return *m_need; }

private:
    void refresh();

    InterfaceSettings& m_interface;
    Field m_field;
    V3OptionRow* m_row;
    KitText* m_note = nullptr;
    QWidget* m_warning;
    NotchPolledFlag* m_need;
};

} // namespace talvorn
