/*
 * Pairs each read with the last accepted write to the same endpoint id. A write is logged first,
 * then refused or kept as that endpoint's request; a read hands the request to the test's function
 * and shortens its reply. One mutex guards all the state.
 */
#pragma once

#include "platform/displays/DdcBus.h"

#include <QMutex>
#include <functional>

namespace talvorn::platform {

// An I2C bus of monitors a test sets: every write is logged, and a read answers what the test's
// `answer` makes of the last request written to that endpoint.
class FakeDdcBus final : public DdcBus {
public:
    QList<DdcEndpoint> discover() const override {
        QMutexLocker lock(&m_mutex);
        return m_endpoints;
    }
    std::expected<void, QString> write(const DdcEndpoint& endpoint, const QByteArray& bytes) override {
        QMutexLocker lock(&m_mutex);
        m_writes.append({endpoint.id, bytes});
        // The count is shared by all endpoints: with 2 set, the next two writes fail and the third
        // goes through. A refused write stays in the log but leaves the last request alone, so a
        // later read still answers the earlier one.
        if (m_failingWrites > 0) {
            --m_failingWrites;
            return std::unexpected(QStringLiteral("The monitor did not take the message."));
        }
        m_lastRequest[endpoint.id] = bytes;
        return {};
    }
    std::expected<QByteArray, QString> read(const DdcEndpoint& endpoint, int length) override {
        QMutexLocker lock(&m_mutex);
        if (!m_answer)
            return std::unexpected(QStringLiteral("The monitor did not answer."));
        // Runs with the mutex held, so the test's function must not call back into this bus. An
        // endpoint with no accepted write yet gets an empty request.
        QByteArray reply = m_answer(endpoint, m_lastRequest.value(endpoint.id));
        // With a length of 11, a reply of 20 bytes is cut to 11 and one of 3 stays 3.
        return reply.left(length);
    }

    void setEndpoints(QList<DdcEndpoint> endpoints) {
        QMutexLocker lock(&m_mutex);
        m_endpoints = std::move(endpoints);
    }
    void setAnswer(std::function<QByteArray(const DdcEndpoint&, const QByteArray& request)> answer) {
        QMutexLocker lock(&m_mutex);
        m_answer = std::move(answer);
    }
    void failWrites(int count) {
        QMutexLocker lock(&m_mutex);
        m_failingWrites = count;
    }
    QList<std::pair<QString, QByteArray>> writes() const {
        QMutexLocker lock(&m_mutex);
        return m_writes;
    }

private:
    mutable QMutex m_mutex;
    QList<DdcEndpoint> m_endpoints;
    std::function<QByteArray(const DdcEndpoint&, const QByteArray&)> m_answer;
    QHash<QString, QByteArray> m_lastRequest;
    QList<std::pair<QString, QByteArray>> m_writes;
    int m_failingWrites = 0;
};

} // namespace talvorn::platform
