#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace talvorn::testing {

// An MPRIS player on a bus of the test's own, under org.mpris.MediaPlayer2.<name>, on a connection of
// its own (so each player has its own unique name). It answers properties from its maps, records the
// calls it gets, and can misbehave: answer commands with an error, or never answer them.
class FakeMprisPlayer final : public QDBusVirtualObject {
public:
    enum class Commands { answer, fail, silent };

    FakeMprisPlayer(const QString& address, const QString& name);
    ~FakeMprisPlayer() override;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    // Changes Player properties and says so, as a player does.
    void changePlayer(const QVariantMap& changed);
    void emitSeeked(qint64 microseconds);

    QVariantMap root;
    QVariantMap player;
    // Nothing: Get("Position") answers an error.
    std::optional<qlonglong> position;
    Commands commands = Commands::answer;
    QStringList calls;
    // Run after each recorded call, before its answer.
    std::function<void(const QString& call)> onCall;
    // Run when all of an interface's properties are asked for (`interface` named), before the answer.
    std::function<void(const QString& interface)> onReadAll;

private:
    QString m_connectionName;
    QDBusConnection m_bus;
};

// A player that can do everything, playing or paused, with a track of `title`.
void fillCapablePlayer(FakeMprisPlayer& player, const QString& desktopEntry, const QString& title, bool playing);

} // namespace talvorn::testing
