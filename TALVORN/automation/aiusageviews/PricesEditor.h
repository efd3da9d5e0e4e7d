#pragma once

#include "TALVORN/automation/aiusage/AIUsageController.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QGridLayout;
class QLineEdit;
class QPushButton;

namespace talvorn {

class KitText;
class KitTextField;

// Which price applies to each model in the agents' logs, and the user's own prices: an override
// prices every model whose name starts with it, in US dollars per million tokens, ahead of the public
// catalog. Every change goes through the controller, which keeps only valid ones.
class PricesEditor final : public QWidget {
    Q_OBJECT
public:
    explicit PricesEditor(AIUsageController& usage, QWidget* parent = nullptr);

    // "claude-opus-4: $15 in · $1.5 cached · $75 out" or "…: no price", by name in plain code order.
    static QStringList modelLines(const AIUsageController& usage, const QString& locale = {});
    static QString introduction();

    QLineEdit* nameField() const;
    QPushButton* addButton() const { return m_add; }
    // The number field of an override's price; null when the row is not shown.
    QLineEdit* priceField(const QString& name, AIUsageController::PriceField field) const;
    void add();

private:
    void refresh();
    void commit(const QString& name, AIUsageController::PriceField field, QLineEdit* editor);

    AIUsageController& m_usage;
    KitText* m_modelsHeading;
    KitText* m_models;
    QGridLayout* m_grid;
    KitTextField* m_name;
    QPushButton* m_add;
    QMap<QString, QList<QLineEdit*>> m_fields;
    QList<QWidget*> m_rowWidgets;
};

} // namespace talvorn
