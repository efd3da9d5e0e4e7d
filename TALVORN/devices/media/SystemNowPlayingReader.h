#pragma once

#include "TALVORN/devices/media/NowPlayingReading.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

namespace talvorn {

class NowPlayingHelperChannel;

// The reader over the now-playing helper: one run of it per call, or one kept run for all but artwork;
// the followed player is carried from one call to the next.
class SystemNowPlayingReader final : public NowPlayingReading {
public:
    // `each`: every call is a run of its own. `kept`: readings, commands, seeks and raising go through
    // one long-lived run of the helper (artwork, which may wait on the network, still runs apart).
    enum class Runs { each, kept };

    explicit SystemNowPlayingReader(QString program, int timeLimitMs = 3000, Runs runs = Runs::each);
    ~SystemNowPlayingReader() override;

    void read(std::function<void(NowPlayingState)> done) override;
    void send(MediaCommand command, std::function<void(MediaCommandResult)> done) override;
    void artwork(std::function<void(std::optional<QByteArray>)> done) override;
    void seek(double seconds, std::function<void(bool)> done) override;
    void raise(std::function<void(bool)> done) override;
    void follow(const QString& player) override { m_player = player; }

    static constexpr qint64 replyLimit = 65536;
    static constexpr qint64 artworkReplyLimit = 4300000;
    static constexpr qint64 artworkLimit = 3145728;
    static constexpr double seekLimit = 86400;

    // How each reply reads back; nothing stands for no usable output.
    static NowPlayingState readReply(const std::optional<QByteArray>& output, const QDateTime& readAt);
    static MediaCommandResult commandReply(const std::optional<QByteArray>& output);
    static bool seekReply(const std::optional<QByteArray>& output);
    static std::optional<QByteArray> artworkReply(const std::optional<QByteArray>& output);
    static bool raiseReply(const std::optional<QByteArray>& output);
    // The position as the helper's argument: the shortest text that reads back as the same number.
    static QString seekArgument(double seconds);

private:
    // The arguments of one run: the verb's, then the followed player's name.
    QStringList arguments(QStringList verb) const;
    // One request, through the kept run or a run of its own.
    void ask(const QStringList& verb, qint64 byteLimit, std::function<void(std::optional<QByteArray>)> done);

    QString m_program;
    QString m_player;
    std::unique_ptr<NowPlayingHelperChannel> m_channel;
    int m_timeLimitMs;
};

} // namespace talvorn
