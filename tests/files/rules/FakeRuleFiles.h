/*
 * Answers the engine's file calls from memory, so tests can run whole rules without touching a
 * folder. A test fills in files and errors on its own thread while the engine calls from its
 * executor, so one mutex guards the lists they share. The receipt links the calls: simulate puts
 * it in a candidate, perform returns it, and a later simulate that is given it marks the file as
 * handled. A held simulation waits on the condition variable until it is released, and reads the
 * files and errors only after that.
 */
#pragma once

// File Rules' file layer without a disk: simulations list the files the test names, actions answer
// what the test says, and a test can hold a call until it lets it go.

#include "TALVORN/files/rules/FileRuleFiles.h"

#include <QCryptographicHash>
#include <QMap>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace talvorn::files::testing {

class FakeRuleFiles final : public FileRuleFileOperating {
public:
    struct File {
        // Not explicit, so tests can write a file as a bare name in braces, with size 1 and no
        // issue.
        File(QString name, qint64 size = 1, std::optional<QString> issue = std::nullopt)
            : name(std::move(name)), size(size), issue(std::move(issue)) {}
        QString name;
        qint64 size = 1;
        std::optional<QString> issue;
    };

    // What the folder holds now; the receipt follows the name and size, as a file's stamp would.
    void setFiles(QList<File> files) {
        const std::lock_guard lock(m_mutex);
        m_files = std::move(files);
    }
    // The error stays in force for later simulations until nullopt is passed.
    void failSimulation(std::optional<FileRuleError> error) {
        const std::lock_guard lock(m_mutex);
        m_simulationError = std::move(error);
    }
    // The error stays with the name, so each later attempt at that file fails as well.
    void failPerform(const QString& name, FileRuleError error) {
        const std::lock_guard lock(m_mutex);
        m_performErrors.insert(name, error);
    }
    // Runs on the engine's executor just before each action.
    std::function<void(const QString& name)> beforePerform;
    // Holds every simulation until `release`.
    void hold() {
        const std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release() {
        {
            const std::lock_guard lock(m_mutex);
            m_held = false;
        }
        // Notifies after the lock is gone, so a woken simulation can take the mutex at once.
        m_changed.notify_all();
    }
    int simulations() const { return m_simulations; }
    QStringList performed() const {
        const std::lock_guard lock(m_mutex);
        return m_performed;
    }

    // The hash covers the name followed by the size: download.part at 10 bytes hashes
    // "download.part10", at 20 bytes "download.part20", so growth gives a new receipt. The hex
    // form has 64 characters.
    static QString receiptOf(const QString& name, qint64 size) {
        return QString::fromLatin1(QCryptographicHash::hash((name + QString::number(size)).toUtf8(), QCryptographicHash::Sha256)
                                       .toHex());
    }

    std::expected<FileRuleSimulation, FileRuleError> simulate(const FileRule& rule, const QSet<QString>& receipts,
                                                              const QDateTime& now, const ArchiveCancellation&) override {
        std::unique_lock lock(m_mutex);
        // Counted before the wait, so a held simulation already shows in the count.
        ++m_simulations;
        // Waiting gives up the mutex, so the test can still change files or call release. After 30
        // seconds it goes on as if released, so a forgotten release can't hang the run for good.
        m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return !m_held; });
        if (m_simulationError)
            return std::unexpected(*m_simulationError);
        FileRuleSimulation simulation;
        simulation.rule = rule;
        simulation.created = now;
        for (const File& file : m_files) {
            FileRuleCandidate candidate;
            candidate.name = file.name;
            candidate.stamp.size = file.size;
            // A rule that yields no output name falls back to the file's own name.
            candidate.outputName = rule.outputName(file.name).value_or(file.name);
            candidate.receipt = receiptOf(file.name, file.size);
            candidate.alreadyHandled = receipts.contains(candidate.receipt);
            candidate.issue = file.issue;
            simulation.items.append(candidate);
        }
        // The rule's conditions are not applied here: each listed file becomes a candidate, so
        // both counts agree.
        simulation.scanned = simulation.items.size();
        return simulation;
    }
    std::expected<void, FileRuleError> recheck(const FileRuleCandidate&, const FileRule&) override { return {}; }
    std::expected<QString, FileRuleError> perform(const FileRuleCandidate& candidate, const FileRule&,
                                                  const ArchiveCancellation&) override {
        // Called before the mutex is taken, so the hook may use the setters without deadlock. It
        // is read without the lock, so set it before an action can start.
        if (beforePerform)
            beforePerform(candidate.name);
        const std::lock_guard lock(m_mutex);
        // Recorded before the error is looked up, so performed lists attempts, failed ones
        // included.
        m_performed.append(candidate.name);
        if (m_performErrors.contains(candidate.name))
            return std::unexpected(m_performErrors.value(candidate.name));
        return candidate.receipt;
    }
    // The inode comes from the path, so asking twice for one folder gives the same reference.
    std::expected<ArchiveDestination, FileRuleError> folderReference(const QString& path) override {
        ArchiveDestination folder;
        folder.path = path;
        folder.bookmark = "reference";
        folder.stamp.directory = true;
        folder.stamp.inode = quint64(qHash(path));
        return folder;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<File> m_files;
    std::optional<FileRuleError> m_simulationError;
    QMap<QString, FileRuleError> m_performErrors;
    QStringList m_performed;
    bool m_held = false;
    std::atomic_int m_simulations = 0;
};

// A saved-looking rule whose folders the fake answers for.
inline FileRule fakeRule(const QString& name = QStringLiteral("Sort downloads")) {
    // folderReference uses no stored state, so a short-lived fake is enough to build the rule.
    FakeRuleFiles files;
    FileRule rule = FileRule::newRule();
    rule.name = name;
    rule.source = *files.folderReference(QStringLiteral("/home/ana/Downloads"));
    rule.destination = *files.folderReference(QStringLiteral("/home/ana/Sorted"));
    return rule;
}

} // namespace talvorn::files::testing
