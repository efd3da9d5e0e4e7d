#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUuid>
#include <array>
#include <memory>
#include <optional>

namespace talvorn {

namespace platform {
class DisplayServer;
}

class PeerChangeJournal;
class VirtualDisplayChange;

// Up to four screens that exist only in software, made as RandR monitors without an output. The X
// server keeps them when the process ends, even by a crash: each is in the journal of changes made
// outside the program before it is made, so the next start removes what a killed run left; the
// controller also removes, as it starts, any monitor named as ours with no entry (a build before the
// journal made it), and all of its own when it goes. Main thread.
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

    // `server` and `journal` outlive the controller; `journal` null keeps nothing across runs.
    explicit VirtualDisplayController(platform::DisplayServer& server, PeerChangeJournal* journal = nullptr,
                                      Leftovers leftovers = Leftovers::removeNow, QObject* parent = nullptr);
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
    // Removes one through the one undo the journal's passes take too, and drops its entry.
    void removeScreen(const QString& name);

    platform::DisplayServer& m_server;
    // Gone before this at the program's end (the journal puts everything back at the quit first).
    QPointer<PeerChangeJournal> m_journal;
    std::shared_ptr<VirtualDisplayChange> m_change;
    QList<Screen> m_screens;
    std::optional<QString> m_message;
    int m_made = 0;
};

} // namespace talvorn
