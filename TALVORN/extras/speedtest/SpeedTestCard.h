#pragma once

#include "TALVORN/extras/speedtest/SpeedTestController.h"
#include "TALVORN/kit/AdaptiveColor.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

namespace talvorn {

class FittingText;
class KitPicker;
class KitText;
class V2Button;
class V3Card;
class WindowVisibilityProbe;

namespace speedtest {

// The card's colours.
const AdaptiveColor& buttonTint();
const AdaptiveColor& firstSeries();
const AdaptiveColor& secondSeries();

// A small line chart over a run's points: download and upload in Mb/s, or latency and jitter in ms.
// The second series is dashed; the series met first takes the first colour.
class SpeedTestChart final : public QWidget {
public:
    SpeedTestChart(const QString& title, bool throughput, QWidget* parent = nullptr);
    void setPoints(const QList<SpeedTestPoint>& points);
    // The names of the drawn series in colour order, for tests.
    QStringList seriesOrder() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    bool m_throughput;
    QList<SpeedTestPoint> m_points;
};

} // namespace speedtest

// The network speed test on the System page: the server picker and Test Speed / Stop, a status line
// that judges a finished run, progress, four figures and two charts, the run's warning, what it
// costs, how it works, and the recent tests. It owns its controller; a run never goes on while the
// card can't be seen. Main thread.
class SpeedTestCard final : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        platform::Defaults& defaults;
        platform::NetworkPath* network = nullptr;
        SpeedTestController::Starter starter = {};
    };

    explicit SpeedTestCard(Dependencies dependencies, QWidget* parent = nullptr);
    ~SpeedTestCard() override;

    SpeedTestController& test() { return *m_test; }

    // What the card shows, for tests.
    QString statusText() const;
    QString buttonTitle() const;
    bool isPickerEnabled() const;
    bool showsProgress() const;
    bool showsMetrics() const;
    // The four tiles' values: download, upload, latency, jitter.
    QStringList metricValues() const;
    std::optional<QString> warningText() const;
    QString historyTitle() const;
    QStringList historyLines() const;
    bool isPulsing() const;
    // The controls stand under the title, the card being too narrow for one row.
    bool isHeaderStacked() const;
    // The two charts stand one above the other.
    bool areChartsStacked() const;
    SpeedTestServer server() const { return m_server; }
    void setServer(SpeedTestServer server);
    void pressButton();
    void setShowingHistory(bool showing);

    // The status line for a phase and its progress.
    static QString statusFor(const SpeedTestController::Phase& phase, const std::optional<SpeedTestProgress>& progress);
    // A tile's value: the result's when there is one, else the newest point's that has it.
    static QString downloadValue(const std::optional<SpeedTestResult>& result, const QList<SpeedTestPoint>& points);
    static QString uploadValue(const std::optional<SpeedTestResult>& result, const QList<SpeedTestPoint>& points);
    static QString latencyValue(const std::optional<SpeedTestResult>& result, const QList<SpeedTestPoint>& points);
    static QString jitterValue(const std::optional<SpeedTestResult>& result, const QList<SpeedTestPoint>& points);

protected:
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void refreshHistory();
    void refreshPulse();
    std::optional<SpeedTestResult> result() const;

    std::unique_ptr<SpeedTestController> m_test;
    SpeedTestServer m_server = SpeedTestServer::apple;
    bool m_showingHistory = false;
    V3Card* m_card = nullptr;
    QWidget* m_title = nullptr;
    QWidget* m_header = nullptr;
    KitPicker* m_picker = nullptr;
    V2Button* m_button = nullptr;
    KitText* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_metrics = nullptr;
    QList<FittingText*> m_values;
    speedtest::SpeedTestChart* m_throughputChart = nullptr;
    speedtest::SpeedTestChart* m_latencyChart = nullptr;
    QWidget* m_warning = nullptr;
    KitText* m_warningText = nullptr;
    QToolButton* m_historyToggle = nullptr;
    QWidget* m_historyBody = nullptr;
    QVBoxLayout* m_historyRows = nullptr;
    KitText* m_historyMessage = nullptr;
    QVariantAnimation* m_pulse = nullptr;
    WindowVisibilityProbe* m_probe = nullptr;
    int m_shownHistory = -1;
};

} // namespace talvorn
