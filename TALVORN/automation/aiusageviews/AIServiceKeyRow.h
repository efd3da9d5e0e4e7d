#pragma once

#include "TALVORN/automation/aiusage/AIService.h"

#include <QUrl>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QLineEdit;

namespace talvorn {

class AIUsageController;
class KitTextField;

// Where the user gives a service its API key (and xAI its team ID): stored in the keyring through the
// controller, removed again, or made on the provider's own page. The key is never read back: the row
// only asks whether one is stored, each time it is shown.
class AIServiceKeyRow final : public QWidget {
    Q_OBJECT
public:
    // `openLink` opens a key page in the user's browser; null opens it with the desktop.
    AIServiceKeyRow(AIService service, AIUsageController& usage, std::function<void(const QUrl&)> openLink = {},
                    QWidget* parent = nullptr);

    // The key field's hint while no key is stored: the provider's key prefix, or what to paste.
    static QString placeholder(AIService service);
    static constexpr const char* savedPlaceholder = "Saved in the keyring. Type to replace";

    bool isSaved() const { return m_saved; }
    QLineEdit* keyField() const;
    QLineEdit* teamField() const;
    QAbstractButton* saveButton() const { return m_save; }
    QAbstractButton* removeButton() const { return m_remove; }
    QAbstractButton* keyPageButton() const { return m_keyPage; }

    void save();
    void remove();
    void saveTeamID();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setSaved(bool saved);
    void refreshButtons();

    AIService m_service;
    AIUsageController& m_usage;
    std::function<void(const QUrl&)> m_openLink;
    KitTextField* m_key;
    KitTextField* m_team = nullptr;
    QAbstractButton* m_save;
    QAbstractButton* m_remove;
    QAbstractButton* m_keyPage = nullptr;
    bool m_saved = false;
};

} // namespace talvorn
