#pragma once

#include <QWidget>
#include <functional>

namespace talvorn {

class KitText;
class NotchPolledFlag;

// The note under the calls switch: what the island does with an incoming call, or what it waits for
// before it can see one, read again every 2 seconds while shown.
class NotchCallPermissionHint final : public QWidget {
public:
    // `watched`: whether the desktop's notifications, which announce calls, can be watched; none
    // counts as yes.
    explicit NotchCallPermissionHint(std::function<bool()> watched, QWidget* parent = nullptr);

    KitText* text() const { return m_text; }
    NotchPolledFlag& need() const { return *m_need; }

    static QString watchedText();
    static QString waitingText();

private:
    void refresh();

    KitText* m_text;
    NotchPolledFlag* m_need;
};

} // namespace talvorn
