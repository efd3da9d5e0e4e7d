#pragma once

#include <QWidget>
#include <functional>

class QAbstractButton;

namespace talvorn {

class KitText;
class V3OptionRow;
class UpdateController;

// The "Updates" group of the settings' General tab: the running version with a status line, the
// install or check button, a notice where TALVORN cannot update itself, and the automatic-checks
// switch. It holds no state and follows the controller. Main thread only.
class UpdateSettingsGroup final : public QWidget {
    Q_OBJECT

public:
    UpdateSettingsGroup(UpdateController& updates, std::function<void()> offerMove = {}, QWidget* parent = nullptr);

    QString statusLine() const;
    QAbstractButton* actionButton() const { return m_action; }
    V3OptionRow* automaticRow() const { return m_automatic; }
    QWidget* locationNotice() const { return m_notice; }

    // The status line for the controller's phase; the supported systems when the phase has none.
    static QString statusFor(const UpdateController& updates);

private:
    void refresh();

    UpdateController& m_updates;
    KitText* m_version;
    KitText* m_status;
    QAbstractButton* m_action;
    QWidget* m_notice;
    KitText* m_noticeText;
    QAbstractButton* m_move;
    V3OptionRow* m_automatic;
};

} // namespace talvorn
