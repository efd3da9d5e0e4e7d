// Applies the import prepared in a store folder to a settings database as a normal start does, with
// the real store, apply and settings database. The crash tests stop it before a chosen operation.
//
//   talvorn_import_crash_runner <store folder> <settings folder>
//
// TALVORN_TEST_KILL_AT_OP=k   the process kills itself (SIGKILL) just before its k-th mutating
//                             operation: a file created, written, flushed, renamed or removed, a folder
//                             created or flushed, the settings domain written or made durable.
// TALVORN_TEST_FAIL_STATUS=1  the first rename onto "status.json" fails as a full disk would, which
//                             sends the apply down its restoring path.
// It prints how many mutating operations it made.
#include "TALVORN/maintenance/transfer/ConfigurationFileOps.h"
#include "TALVORN/maintenance/transfer/ConfigurationFileStore.h"
#include "TALVORN/maintenance/transfer/ConfigurationMutation.h"
#include "TALVORN/shell/entry/InterruptedImport.h"
#include "TALVORN/shell/tools/SettingsSectionRegistrations.h"
#include "platform/defaults/DefaultsSqlite.h"

#include <QCoreApplication>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>

namespace {

using namespace talvorn;

struct Counter {
    long killAt = 0;
    long done = 0;

    void tick() {
        ++done;
        if (killAt > 0 && done == killAt)
            std::raise(SIGKILL);
    }
};

class KillingFileOps final : public ConfigurationFileOps {
public:
    KillingFileOps(Counter& counter, bool failStatus)
        : m_counter(counter)
        , m_failStatus(failStatus) {}

    int makeFolder(const QByteArray& path, mode_t mode) override {
        m_counter.tick();
        return ConfigurationFileOps::makeFolder(path, mode);
    }
    int openAt(int folder, const QByteArray& name, int flags, mode_t mode) override {
        if (flags & O_CREAT)
            m_counter.tick();
        return ConfigurationFileOps::openAt(folder, name, flags, mode);
    }
    ssize_t write(int file, const void* bytes, size_t size) override {
        m_counter.tick();
        return ConfigurationFileOps::write(file, bytes, size);
    }
    int syncFile(int file) override {
        m_counter.tick();
        return ConfigurationFileOps::syncFile(file);
    }
    int syncFolder(int folder) override {
        m_counter.tick();
        return ConfigurationFileOps::syncFolder(folder);
    }
    int renameAt(int folder, const QByteArray& from, const QByteArray& to) override {
        m_counter.tick();
        if (m_failStatus && to == "status.json") {
            m_failStatus = false;
            errno = ENOSPC;
            return -1;
        }
        return ConfigurationFileOps::renameAt(folder, from, to);
    }
    int unlinkAt(int folder, const QByteArray& name) override {
        m_counter.tick();
        return ConfigurationFileOps::unlinkAt(folder, name);
    }

private:
    Counter& m_counter;
    bool m_failStatus;
};

// The real database, its whole-domain writes and its checkpoint counted as mutating operations.
class CountingDefaults final : public platform::Defaults {
public:
    CountingDefaults(platform::Defaults& inner, Counter& counter)
        : m_inner(inner)
        , m_counter(counter) {}

    std::optional<QVariant> value(const QString& key) const override { return m_inner.value(key); }
    std::expected<void, platform::PlatformError> setValue(const QString& key, const QVariant& value) override {
        m_counter.tick();
        return m_inner.setValue(key, value);
    }
    std::expected<void, platform::PlatformError> remove(const QString& key) override {
        m_counter.tick();
        return m_inner.remove(key);
    }
    QVariantMap persistentDomain() const override { return m_inner.persistentDomain(); }
    std::expected<void, platform::PlatformError> setPersistentDomain(const QVariantMap& domain) override {
        m_counter.tick();
        return m_inner.setPersistentDomain(domain);
    }
    std::expected<void, platform::PlatformError> synchronize() override { return m_inner.synchronize(); }
    std::expected<void, platform::PlatformError> makeDurable() override {
        m_counter.tick();
        return m_inner.makeDurable();
    }

private:
    platform::Defaults& m_inner;
    Counter& m_counter;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <store folder> <settings folder>\n", argv[0]);
        return 2;
    }
    Counter counter;
    if (const char* killAt = std::getenv("TALVORN_TEST_KILL_AT_OP"))
        counter.killAt = std::strtol(killAt, nullptr, 10);
    const bool failStatus = std::getenv("TALVORN_TEST_FAIL_STATUS") != nullptr;
    // As at launch: the import's values are checked by the tools' own sections.
    registerSettingsSections();

    platform::DefaultsSqlite database(QString::fromLocal8Bit(argv[2]));
    CountingDefaults defaults(database, counter);
    const ConfigurationFileStore store(QString::fromLocal8Bit(argv[1]),
                                       std::make_shared<KillingFileOps>(counter, failStatus));
    completeInterruptedImport(defaults, store, &ConfigurationMutation::validateChanges);
    std::printf("%ld\n", counter.done);
    return 0;
}
