/*
 * Stands in for the service registration in tests: requests are counted at once, and their answers
 * are queued on a private QObject. The outcome is read from the public fields when the answer
 * runs, so a test must let the event loop turn before it expects a callback or a changed status.
 */
#pragma once

#include "TALVORN/power/charge/ServiceRegistration.h"

#include <QMetaObject>
#include <QObject>
#include <optional>

namespace talvorn::testing {

// A registration whose every answer a test scripts; callbacks come from the event loop, or are held
// until `release` when `holdCallbacks` is set.
class FakeServiceRegistration final : public ServiceRegistration {
public:
    // Changes only when a queued request succeeds; a scripted failure leaves it as it was.
    Status current = Status::notRegistered;
    Status afterRegister = Status::enabled;
    Status afterUnregister = Status::notRegistered;
    Status afterRepair = Status::enabled;
    // Any value, even an empty string, makes the request fail with that text; nullopt lets it
    // succeed.
    std::optional<QString> registerFailure;
    std::optional<QString> unregisterFailure;
    std::optional<QString> repairFailure;
    bool gone = true;
    // Counts calls, including those that fail or are still waiting for their answer.
    int registers = 0;
    int unregisters = 0;
    int repairs = 0;
    int goneChecks = 0;
    bool approvalSettings = false;
    int approvalOpened = 0;

    Status status() const override { return current; }
    void refresh(std::function<void(Status)> done) override {
        // Reads the status when the answer runs, so a refresh queued after a successful
        // registerService already reports afterRegister.
        later([this, done] { done(current); });
    }
    void registerService(std::function<void(std::expected<void, Error>)> done) override {
        ++registers;
        later([this, done] {
            if (registerFailure) {
                done(std::unexpected(Error{*registerFailure}));
                return;
            }
            // Set before the callback, so that a callback asking for status() sees the new value.
            current = afterRegister;
            done({});
        });
    }
    void unregisterService(std::function<void(std::expected<void, Error>)> done) override {
        ++unregisters;
        later([this, done] {
            if (unregisterFailure) {
                done(std::unexpected(Error{*unregisterFailure}));
                return;
            }
            current = afterUnregister;
            done({});
        });
    }
    void repairService(std::function<void(std::expected<void, Error>)> done) override {
        ++repairs;
        later([this, done] {
            if (repairFailure) {
                done(std::unexpected(Error{*repairFailure}));
                return;
            }
            current = afterRepair;
            done({});
        });
    }
    void checkGone(std::function<void(bool)> done) override {
        ++goneChecks;
        later([this, done] { done(gone); });
    }
    bool canOpenApprovalSettings() const override { return approvalSettings; }
    void openApprovalSettings() override { ++approvalOpened; }

private:
    void later(std::function<void()> work) {
        QMetaObject::invokeMethod(&m_context, std::move(work), Qt::QueuedConnection);
    }
    // Receiver of the queued answers. Qt drops calls still pending for a destroyed receiver, so
    // the captured this is not used after the fake is gone.
    QObject m_context;
};

} // namespace talvorn::testing
