#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace talvorn {

class KitSwitch;

// What the Now tab's status card shows, read anew on every refresh.
struct IslandStatus {
    struct Awake {
        // Keep Awake is on.
        bool enabled = false;
        int sessions = 0;
        bool canStartSession = false;
        // What is left of the sessions: "On" when they have no common end, else "25m" or "1h 05m".
        QString remaining;
        friend bool operator==(const Awake&, const Awake&) = default;
    };
    struct Microphone {
        // The default input's mute; none while it is unknown.
        std::optional<bool> muted;
        bool canToggleMute = false;
        friend bool operator==(const Microphone&, const Microphone&) = default;
    };
    Awake awake;
    Microphone microphone;
    // The meters, each a fraction, while statistics are sampled and their part of the sample is there.
    std::optional<double> cpu;
    std::optional<double> memory;
    friend bool operator==(const IslandStatus&, const IslandStatus&) = default;
};

// One row of the card with a switch: a tinted symbol, a title, a short value and the switch. The
// switch only asks: it shows the state the card is given, not the flip.
class IslandSwitchRow final : public QWidget {
public:
    struct Look {
        QString symbol;
        QColor tint;
        QString title;
        QString value;
        bool isOn = false;
        bool enabled = true;
        friend bool operator==(const Look&, const Look&) = default;
    };
    static Look keepAwake(const IslandStatus::Awake& awake);
    static Look microphone(const IslandStatus::Microphone& microphone);

    IslandSwitchRow(std::function<void(bool)> change, QWidget* parent = nullptr);
    void setLook(const Look& look);
    const Look& look() const { return m_look; }
    KitSwitch& toggle() const { return *m_switch; }
    QSize sizeHint() const override { return {220, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    KitSwitch* m_switch;
    std::function<void(bool)> m_change;
};

// One meter of the card: a symbol, a title, a 64-point bar and the rounded percentage.
class IslandMeterRow final : public QWidget {
public:
    static constexpr double barWidth = 64;
    // White up to 0.6, orange above, red above 0.85.
    static QColor levelColor(double value);
    // The filled part of the bar: the level limited to 0…1 (not a number counts as 0), at least 3.
    static double fillWidth(double value);
    // "42%", halves away from zero, not limited ("120%"); "—" for a level that is not a number.
    static QString percentText(double value);

    IslandMeterRow(QString symbol, QString title, QWidget* parent = nullptr);
    void setValue(double value);
    double value() const { return m_value; }
    QSize sizeHint() const override { return {220, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QString m_title;
    double m_value = 0;
};

// The Now tab's small status card: Keep Awake and the microphone with their switches, and the
// processor and memory meters while statistics are sampled. It changes nothing itself: the switches
// ask through `actions`.
class IslandStatusCard final : public QWidget {
public:
    static constexpr int width = 240;
    struct Actions {
        // On: one indefinite session; off: every session ends.
        std::function<void(bool)> setKeepAwake = {};
        std::function<void()> toggleMute = {};
    };

    explicit IslandStatusCard(Actions actions, QWidget* parent = nullptr);
    void setStatus(const IslandStatus& status);
    const IslandStatus& status() const { return m_status; }
    IslandSwitchRow& keepAwakeRow() const { return *m_awake; }
    IslandSwitchRow& microphoneRow() const { return *m_microphone; }
    // Hidden while their part is missing.
    IslandMeterRow& cpuRow() const { return *m_cpu; }
    IslandMeterRow& memoryRow() const { return *m_memory; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IslandStatus m_status;
    IslandSwitchRow* m_awake;
    IslandSwitchRow* m_microphone;
    IslandMeterRow* m_cpu;
    IslandMeterRow* m_memory;
};

} // namespace talvorn
