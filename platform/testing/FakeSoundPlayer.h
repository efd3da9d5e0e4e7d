#pragma once

#include "platform/audio/SoundPlayer.h"

#include <QList>
#include <atomic>

namespace talvorn::platform {

// A sound output in memory: it keeps every playback it was asked for, hands samples over only when a
// test says so, and ends a playback as the server would (played out, or lost). Main thread.
class FakeSoundPlayer final : public SoundPlayer {
public:
    struct Started {
        Format format;
        std::shared_ptr<const QByteArray> sound;
        qint64 from = 0;
        QString title;
    };

    class FakePlayback final : public Playback {
    public:
        FakePlayback(FakeSoundPlayer& player, qint64 from, Handlers handlers)
            : m_player(player)
            , m_handlers(std::move(handlers))
            , m_position(from) {
            ++m_player.m_live;
            m_player.m_current = this;
        }
        ~FakePlayback() override {
            --m_player.m_live;
            if (m_player.m_current == this)
                m_player.m_current = nullptr;
        }
        qint64 position() const override { return m_position.load(); }

        FakeSoundPlayer& m_player;
        Handlers m_handlers;
        std::atomic<qint64> m_position;
    };

    std::expected<std::unique_ptr<Playback>, PlatformError> play(Format format, std::shared_ptr<const QByteArray> sound, qint64 from,
                                                                 const QString& title, Handlers handlers) override {
        if (refusal)
            return std::unexpected(*refusal);
        started.append(Started{format, sound, from, title});
        auto playback = std::make_unique<FakePlayback>(*this, from, std::move(handlers));
        return playback;
    }

    // Playbacks not yet destroyed.
    int live() const { return m_live; }
    // Hands the newest playback `bytes` more samples.
    void advance(qint64 bytes) {
        if (m_current)
            m_current->m_position += bytes;
    }
    // Ends the newest playback as the server would: played out (no error) or lost.
    void end(std::optional<PlatformError> error = std::nullopt) {
        if (!m_current || !m_current->m_handlers.ended || !m_current->m_handlers.context)
            return;
        auto ended = m_current->m_handlers.ended;
        ended(error);
    }

    // What play refuses with, when set.
    std::optional<PlatformError> refusal;
    QList<Started> started;

private:
    int m_live = 0;
    FakePlayback* m_current = nullptr;
};

} // namespace talvorn::platform
