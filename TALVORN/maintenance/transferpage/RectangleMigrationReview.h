#pragma once

#include <QWidget>

class QLabel;

namespace talvorn {

class ConfigurationTransferController;
struct RectangleMigrationPlan;

// Which of Rectangle's shortcuts replace the window shortcuts: one checkbox per supported action with
// its arrangement's combination now and after, the conflicts of the selection, the skipped actions
// with their reasons, and why the selection cannot be prepared yet. It writes only the controller's
// selection; `selectionChanged` asks the page to draw it again.
class RectangleMigrationReview final : public QWidget {
    Q_OBJECT

public:
    RectangleMigrationReview(ConfigurationTransferController& controller, const RectangleMigrationPlan& plan,
                             QWidget* parent = nullptr);

signals:
    void selectionChanged();
};

} // namespace talvorn
