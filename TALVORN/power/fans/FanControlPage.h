#pragma once

#include "TALVORN/power/fans/FanControlStatus.h"
#include "platform/sensors/HardwareSnapshot.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QVBoxLayout;

namespace talvorn {

class FanControlController;
class FanProfileEditor;
class FanQuickControls;
class FanStatusCard;
class KitBorderedButton;
class KitText;
class StatisticsFollowing;
struct FanProfile;

// The fan control page: the status card, the quick speeds, the saved profiles with Start, Edit and
// Delete, and the removal of the background service. Every request and stored value belongs to the
// controller; the page asks it for the fans' state every 3 seconds while it is shown. Main thread only.
class FanControlPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr int refreshMilliseconds = 3000;

    struct Dependencies {
        FanControlController& controller;
        // Switches the Fan Control module on (nothing when it is on already).
        std::function<void()> enable;
        // The latest statistics sample's fans, shown while the helper reports none; null without one.
        StatisticsFollowing* statistics = nullptr;
        // Opens the desktop's place for allowing background services; null where it has none.
        std::function<void()> openApprovalSettings = {};
    };

    explicit FanControlPage(Dependencies dependencies, QWidget* parent = nullptr);
    ~FanControlPage() override;

    static QString cardTitle(const FanControlController& controller);
    static QString cardDetail(const FanControlController& controller);
    static FanProfile makeNewProfile(const std::optional<FanReply>& reply);
    static FanControlRule defaultRule(const FanControlReading& reading, const std::optional<FanReply>& reply);

    FanStatusCard* statusCard() const { return m_card; }
    FanQuickControls* quickControls() const { return m_quick; }
    QAbstractButton* newProfileButton() const;
    // The profile rows' buttons by profile id ("start", "edit", "delete"); null when absent.
    QAbstractButton* profileButton(const QUuid& id, const QString& which) const;
    KitText* emptyText() const { return m_empty; }
    KitText* profileErrorText() const { return m_profileError; }
    QWidget* serviceGroup() const { return m_service; }
    FanProfileEditor* editor() const;
    // Opens the editor sheet on a copy of `profile`.
    void edit(const FanProfile& profile);
    void requestDelete(const FanProfile& profile);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct ProfileRow {
        QWidget* row = nullptr;
        KitText* name = nullptr;
        KitText* summary = nullptr;
        QWidget* current = nullptr;
        QAbstractButton* start = nullptr;
        QAbstractButton* edit = nullptr;
        QAbstractButton* remove = nullptr;
        KitText* validation = nullptr;
    };

    void refresh();
    void refreshProfiles();
    void refreshAction();
    void requestStatus();
    ProfileRow makeRow(const FanProfile& profile);
    QList<platform::FanReading> measuredFans() const;

    Dependencies m_dependencies;
    FanControlController& m_controller;
    FanStatusCard* m_card = nullptr;
    QWidget* m_actionHolder = nullptr;
    QAbstractButton* m_action = nullptr;
    QString m_actionKind;
    FanQuickControls* m_quick = nullptr;
    KitBorderedButton* m_newProfile = nullptr;
    KitText* m_profileError = nullptr;
    KitBorderedButton* m_retry = nullptr;
    KitText* m_empty = nullptr;
    QWidget* m_rowsHolder = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<QUuid> m_rowOrder;
    QHash<QUuid, ProfileRow> m_rowById;
    KitText* m_runningNote = nullptr;
    QWidget* m_service = nullptr;
    QAbstractButton* m_removeService = nullptr;
    QTimer m_refresh;
    QPointer<FanProfileEditor> m_editor;
    QPointer<QWidget> m_confirmation;
};

} // namespace talvorn
