#pragma once

#include "platform/camera/CameraSystem.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>
#include <QStringList>

#include <optional>

namespace talvorn::platform {

// Cameras a test sets. An opened session is held here, so the test hands it pictures and failures
// (on the test's thread, as the real backend's delivery thread would) and sees when it was released.
class FakeCameraSystem final : public CameraSystem {
public:
    CameraAuthorization authorization() override {
        QMutexLocker lock(&m_mutex);
        return m_authorization;
    }
    CameraAuthorization requestAuthorization() override {
        QMutexLocker lock(&m_mutex);
        ++m_requests;
        if (m_authorization == CameraAuthorization::notDetermined)
            m_authorization = m_answer;
        return m_authorization;
    }
    std::vector<CameraHardware> discover() override {
        QMutexLocker lock(&m_mutex);
        return m_cameras;
    }
    std::expected<std::unique_ptr<CameraSession>, CameraOpenFailure> open(const CameraHardware& camera,
                                                                          CameraSessionSink sink) override {
        QMutexLocker lock(&m_mutex);
        m_opened.append(camera.id);
        if (m_openFailure)
            return std::unexpected(*m_openFailure);
        m_sink = std::move(sink);
        m_live = true;
        return std::make_unique<Session>(*this);
    }

    std::vector<QString> inUseElsewhere(const std::vector<CameraHardware>& cameras) override {
        QMutexLocker lock(&m_mutex);
        std::vector<QString> ids;
        for (const CameraHardware& camera : cameras)
            if (m_heldElsewhere.contains(camera.id))
                ids.push_back(camera.id);
        return ids;
    }
    std::vector<QString> activeVideoEffects() override {
        QMutexLocker lock(&m_mutex);
        return m_effects;
    }

    // Cameras another application holds open, by id.
    void setHeldElsewhere(QStringList ids) {
        QMutexLocker lock(&m_mutex);
        m_heldElsewhere = std::move(ids);
    }
    void setVideoEffects(std::vector<QString> effects) {
        QMutexLocker lock(&m_mutex);
        m_effects = std::move(effects);
    }
    void setCameras(std::vector<CameraHardware> cameras) {
        QMutexLocker lock(&m_mutex);
        m_cameras = std::move(cameras);
    }
    void setAuthorization(CameraAuthorization authorization, CameraAuthorization answer = CameraAuthorization::granted) {
        QMutexLocker lock(&m_mutex);
        m_authorization = authorization;
        m_answer = answer;
    }
    void failOpening(std::optional<CameraOpenFailure> failure) {
        QMutexLocker lock(&m_mutex);
        m_openFailure = std::move(failure);
    }

    // A picture of `width` × `height` in one colour; false when no session runs.
    bool deliver(int width, int height, QColor colour = Qt::gray, bool ready = true) {
        return send({ready, width, height, [width, height, colour] {
                         QImage image(width, height, QImage::Format_RGB32);
                         image.fill(colour);
                         return image;
                     }});
    }
    // The picture `image` as it stands; false when no session runs.
    bool deliver(const QImage& image) {
        return send({true, image.width(), image.height(), [image] { return image; }});
    }
    bool failSession() {
        CameraSessionSink sink;
        {
            QMutexLocker lock(&m_mutex);
            if (!m_live)
                return false;
            sink = m_sink;
            m_live = false;
        }
        if (sink.failed)
            sink.failed();
        return true;
    }

    bool live() const {
        QMutexLocker lock(&m_mutex);
        return m_live;
    }
    // While held, a session being released waits (at most 5 s) until let go: the release ends on the
    // engine's thread, often before the controller has even looked, so a test that wants to see the
    // stopping phase holds it first.
    void holdReleases(bool held) {
        QMutexLocker lock(&m_mutex);
        m_holdReleases = held;
        if (!held)
            m_letGo.wakeAll();
    }
    int releases() const {
        QMutexLocker lock(&m_mutex);
        return m_releases;
    }
    int requests() const {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }
    QStringList opened() const {
        QMutexLocker lock(&m_mutex);
        return m_opened;
    }

private:
    bool send(const CameraBuffer& buffer) {
        CameraSessionSink sink;
        {
            QMutexLocker lock(&m_mutex);
            if (!m_live)
                return false;
            sink = m_sink;
            ++m_delivered;
        }
        sink.buffer(buffer);
        return true;
    }

    class Session final : public CameraSession {
    public:
        explicit Session(FakeCameraSystem& system) : m_system(system) {}
        ~Session() override {
            QMutexLocker lock(&m_system.m_mutex);
            const QDeadlineTimer deadline(5000);
            while (m_system.m_holdReleases)
                if (!m_system.m_letGo.wait(&m_system.m_mutex, deadline))
                    break;
            m_system.m_live = false;
            m_system.m_sink = {};
            ++m_system.m_releases;
        }

    private:
        FakeCameraSystem& m_system;
    };

    mutable QMutex m_mutex;
    QWaitCondition m_letGo;
    bool m_holdReleases = false;
    std::vector<CameraHardware> m_cameras;
    CameraAuthorization m_authorization = CameraAuthorization::granted;
    CameraAuthorization m_answer = CameraAuthorization::granted;
    std::optional<CameraOpenFailure> m_openFailure;
    CameraSessionSink m_sink;
    bool m_live = false;
    int m_releases = 0;
    int m_requests = 0;
    int m_delivered = 0;
    QStringList m_opened;
    QStringList m_heldElsewhere;
    std::vector<QString> m_effects;
};

} // namespace talvorn::platform
