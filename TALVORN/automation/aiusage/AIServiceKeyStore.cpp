/*
 * Reads, checks and changes the stored keys without holding up the calling thread. Each operation
 * works out its account name first, runs the keychain call on the store's pool, and passes the
 * result to the caller's context through whenFinishedOnOwner. The pool has a single thread, so
 * operations run one after another in the order they were asked for. The jobs keep a plain pointer
 * to the keychain, which therefore has to outlive the store.
 */
#include "TALVORN/automation/aiusage/AIServiceKeyStore.h"

#include "TALVORN/automation/taskbridge/OwnerContinuation.h"
#include "platform/keychain/Keychain.h"

#include <QPointer>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

const QString AIServiceKeyStore::keychainService = QStringLiteral("app.talvorn.ai-service-keys");

AIServiceKeyStore::AIServiceKeyStore(platform::Keychain& keychain, QObject* parent)
    : QObject(parent)
    , m_keychain(keychain) {
    // With one thread the pool is a queue: a read asked for after a save starts when the save has
    // ended, and two saves can't overlap.
    m_executor.setMaxThreadCount(1);
}

AIServiceKeyStore::~AIServiceKeyStore() {
    // Jobs still queued or running use the keychain, so they are finished before the store goes.
    // This can block while the keyring waits for the user.
    m_executor.waitForDone();
}

QString AIServiceKeyStore::label(AIService service) {
    return QStringLiteral("TALVORN \u00B7 ") + aiservice::title(service) + QStringLiteral(" API key");
}

void AIServiceKeyStore::readServiceKey(AIService service, QObject* context,
                                       std::function<void(std::optional<QString>)> done) {
    // The job captures this pointer and the account by value, not the store, so it touches no
    // member from the other thread.
    platform::Keychain* keychain = &m_keychain;
    const QString account = aiservice::rawValue(service);
    whenFinishedOnOwner(
        QtConcurrent::run(&m_executor,
                          [keychain, account]() -> std::optional<QString> {
                              const auto found = keychain->findGenericPassword(keychainService, account);
                              // Both layers of the result are tested before the bytes are taken; a
                              // failed lookup and a missing item look the same to the caller.
                              if (!found || !*found)
                                  return std::nullopt;
                              // Stateless makes a sequence cut off at the end count as an error,
                              // where a stateful decoder would hold it back for a next call.
                              QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
                              QString text = decoder.decode(**found);
                              if (decoder.hasError())
                                  return std::nullopt;
                              return text;
                          }),
        context, [done = std::move(done)](const std::optional<QString>& key) { done(key); });
}

void AIServiceKeyStore::hasServiceKey(AIService service, QObject* context, std::function<void(bool)> done) {
    platform::Keychain* keychain = &m_keychain;
    const QString account = aiservice::rawValue(service);
    whenFinishedOnOwner(QtConcurrent::run(&m_executor,
                                          [keychain, account] {
                                              const auto found =
                                                  keychain->hasGenericPassword(keychainService, account);
                                              return found && *found;
                                          }),
                        context, [done = std::move(done)](bool has) { done(has); });
}

void AIServiceKeyStore::storeServiceKey(const std::optional<QString>& key, AIService service,
                                        QObject* context, std::function<void(std::expected<void, QString>)> done) {
    platform::Keychain* keychain = &m_keychain;
    const QString account = aiservice::rawValue(service);
    // No key and a key of white space both end up empty here, and the job below takes empty as the
    // order to delete. " abc " is saved as "abc".
    const QString trimmed = key ? key->trimmed() : QString();
    const QString itemLabel = label(service);
    whenFinishedOnOwner(
        QtConcurrent::run(
            &m_executor,
            [keychain, account, trimmed, itemLabel]() -> std::expected<void, QString> {
                const auto outcome = trimmed.isEmpty()
                                         ? keychain->deleteGenericPassword(keychainService, account)
                                         : keychain->replaceGenericPassword(keychainService, account, itemLabel, trimmed.toUtf8());
                if (!outcome)
                    return std::unexpected(outcome.error().message);
                return {};
            }),
        context, [done = std::move(done)](std::expected<void, QString> stored) { done(std::move(stored)); });
}

} // namespace talvorn
