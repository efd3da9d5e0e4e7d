#pragma once

#include "TALVORN/devices/media/NowPlayingReading.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace talvorn {

// The reader over the now-playing helper: every call is one run of it; only the followed player is
// carried from one call to the next.
class SystemNowPlayingReader final : public NowPlayingReading {
public:
    explicit SystemNowPlayingReader(QString program, int timeLimitMs = 3000);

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

    QString m_program;
    QString m_player;
    int m_timeLimitMs;
};

} // namespace talvorn
