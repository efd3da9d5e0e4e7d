#pragma once

#include "TALVORN/power/fans/FanControlStatus.h"
#include "platform/sensors/HardwareSnapshot.h"
#include "shared/FanRequest.h"

#include <QList>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace talvorn {

class KitText;
class SymbolTile;

// The first card of the fan page: who controls the fans, what is under way, and each fan's actual and
// target speed. Without fans in the reply it shows the speeds the application measured itself, so the
// user sees them even without the helper. Holds no state: the page hands in everything on each change.
class FanStatusCard final : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        FanControlStatus status;
        QString title;
        QString detail;
        std::optional<FanRequest::Operation> pending;
        bool loading = false;
        QList<platform::FanReading> measured;
    };

    // Takes over `action` (may be null); the page keeps it up to date.
    explicit FanStatusCard(QWidget* action, QWidget* parent = nullptr);

    void update(const Inputs& inputs);

    static QString stateLine(const Inputs& inputs);
    static QString stateSymbol(FanControlStatus::Control control);
    static QString rpmText(double rpm);
    static QString targetText(const FanControlStatus& status, const FanControlReading& reading);

    KitText* titleText() const { return m_title; }
    KitText* stateText() const { return m_state; }
    KitText* detailText() const { return m_detail; }
    SymbolTile* symbol() const { return m_symbol; }
    SymbolTile* stateMark() const { return m_stateMark; }
    // The texts of the fan rows, row by row: the caption when shown, then label and value of each column.
    QList<QStringList> rowTexts() const;

private:
    void addRow(const std::optional<QString>& caption, const QString& actual, const QString& target);

    SymbolTile* m_symbol = nullptr;
    KitText* m_title = nullptr;
    KitText* m_state = nullptr;
    SymbolTile* m_stateMark = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowLayout = nullptr;
    KitText* m_detail = nullptr;
    QList<QStringList> m_rowTexts;
};

} // namespace talvorn
