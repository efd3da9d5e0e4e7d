#pragma once

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUuid>
#include <array>
#include <optional>

namespace talvorn {

namespace platform {
class DisplayServer;
}

// Up to four screens that exist only in software, made as RandR monitors without an output. The X
// server keeps them when the process ends, even by a crash, so the controller removes the ones named
// as ours when it starts, and all of its own when it goes. Main thread.
class VirtualDisplayController final : public QObject {
    Q_OBJECT

public:
    static constexpr int maximumScreens = 4;
    // Names start with this, so a later start knows which monitors were ours.
    static constexpr QLatin1StringView namePrefix{"TALVORN "};

    struct Preset {
        int width = 0;
        int height = 0;
        // Every point drawn with 2 × 2 pixels: X11 has no per-screen scale, so twice the pixels.
        bool hiDPI = false;

        QString id() const;
        QString label() const;
        QSize pixels() const { return hiDPI ? QSize(width * 2, height * 2) : QSize(width, height); }
        // At 110 points per inch.
        QSize millimetres() const;
        friend bool operator==(const Preset&, const Preset&) = default;
    };

    struct Screen {
        QUuid id;
        Preset preset;
        // The monitor's name on the server.
        QString name;
    };

    static const std::array<Preset, 6> presets;

    // When the monitors an earlier run left go: as the controller is made, or at `removeLeftovers`.
    enum class Leftovers { removeNow, removeLater };

    // `server` outlives the controller.
    explicit VirtualDisplayController(platform::DisplayServer& server, Leftovers leftovers = Leftovers::removeNow,
                                      QObject* parent = nullptr);
    ~VirtualDisplayController() override;

    const QList<Screen>& screens() const { return m_screens; }
    const std::optional<QString>& message() const { return m_message; }

    void add(const Preset& preset);
    void remove(const QUuid& id);
    void removeAll();
    // Removes the monitors of ours on the server that this controller did not make: a killed run's.
    void removeLeftovers();

signals:
    void changed();

private:
    platform::DisplayServer& m_server;
    QList<Screen> m_screens;
    std::optional<QString> m_message;
    int m_made = 0;
};

} // namespace talvorn
