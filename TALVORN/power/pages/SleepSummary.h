#pragma once

#include <QString>
#include <QWidget>

namespace talvorn {

class SleepDiagnosticsController;

// The Keep Awake page's sleep history section: four figures about the last sleep and last night from
// the sleep diary, or an offer to start the diary while it is off. Holds nothing of its own; redraws
// on every change of the diary. Main thread.
class SleepSummary final : public QWidget {
    Q_OBJECT

public:
    struct Figure {
        QString label;
        QString symbol;
        QString value;
        friend bool operator==(const Figure&, const Figure&) = default;
    };

    explicit SleepSummary(SleepDiagnosticsController& sleep, QWidget* parent = nullptr);

    // The four figures at the controller's current time; empty while the diary is off.
    QList<Figure> figures() const;
    void turnOn();

private:
    void rebuild();

    SleepDiagnosticsController& m_sleep;
};

} // namespace talvorn
