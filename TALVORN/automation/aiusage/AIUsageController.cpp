#include "TALVORN/automation/aiusage/AIUsageController.h"

#include "TALVORN/automation/agents/ClaudeAccountFile.h"
#include "TALVORN/automation/aiusage/AIServiceKeyStore.h"
#include "TALVORN/automation/aiusage/AIServiceRequests.h"
#include "TALVORN/automation/aiusage/KeyedServiceReaders.h"
#include "TALVORN/automation/aiusage/LocalSignInReaders.h"
#include "platform/defaults/Defaults.h"
#include "platform/notifications/Notifications.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace talvorn {

const QString AIUsageController::keySaveFailed = QStringLiteral("The key couldn't be saved in the keyring.");
const QString AIUsageController::claudeNotInstalled =
    QStringLiteral("Claude Code isn't installed, so its limits can't be refreshed. Showing tokens from its logs.");
const QString AIUsageController::claudeTimedOut =
    QStringLiteral("Claude Code didn't answer in time. Showing its last saved limits.");

struct AIUsageController::Pass {
    bool force = false;
    QDateTime now;
    Instant mono{};
    quint64 epoch = 0;
};

AIUsageController::Sources AIUsageController::Sources::standard(AIServiceTransport& transport, QString home,
                                                                QString probeFolder, const AIUsageHosts& hosts) {
    Sources sources;
    sources.codexCredentials = [](const QString& folder) { return codexlive::readCredentials(folder); };
    sources.codexFetch = [&transport, address = hosts.codexUsage](const codexlive::Credentials& credentials,
                                                                  const QDateTime& now, QObject* context,
                                                                  std::function<void(codexlive::Result)> done) {
        codexlive::fetch(transport, credentials, now, context, std::move(done), address);
    };
    sources.claudeConfig = [](const QString& folder, const QDateTime& now) {
        return claudeaccount::fromClaudeConfig(folder, now);
    };
    sources.claudeSavedAt = [](const QString& folder) { return claudeaccount::savedFetchDate(folder); };
    sources.claudeRefresh = [probeFolder](const QString& folder, QObject* context,
                                          std::function<void(claudeusage::Outcome)> done) {
        claudeusage::refresh(folder, probeFolder, context, std::move(done));
    };
    sources.status = [&transport, claude = hosts.claudeStatus, codex = hosts.codexStatus](
                         AIProvider provider, QObject* context, std::function<void(std::optional<QString>)> done) {
        transport.fetch(AIServiceRequest{provider == AIProvider::claude ? claude : codex, {}, "GET", std::nullopt}, context,
                        [done = std::move(done)](std::expected<AIServiceTransport::Answer, QString> answer) {
                            if (!answer)
                                return done(std::nullopt);
                            const QJsonValue description =
                                QJsonDocument::fromJson(answer->body).object().value(u"status").toObject().value(u"description");
                            done(description.isString() ? std::optional(description.toString()) : std::nullopt);
                        });
    };
    sources.service = [&transport, home, keyed = hosts.keyed, local = hosts.local](AIService service, const QString& key, const std::optional<QString>& extra,
                                         const QDateTime& now, QObject* context,
                                         std::function<void(ServiceResult)> done) {
        switch (service) {
        case AIService::cursor:
            localsignin::readCursorUsage(transport, home, now, context, std::move(done), local);
            return;
        case AIService::gemini:
            localsignin::readGeminiUsage(transport, home, now, context, std::move(done), local);
            return;
        default:
            keyedservice::read(transport, service, key, extra, now, context, std::move(done), keyed);
            return;
        }
    };
    return sources;
}

AIUsageController::AIUsageController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_defaults(dependencies.defaults), m_clock(dependencies.clock),
      m_pricing(std::move(dependencies.pricing)), m_scanner(std::move(dependencies.scanner)),
      m_keys(dependencies.keys), m_notifications(dependencies.notifications), m_home(std::move(dependencies.home)),
      m_sources(std::move(dependencies.sources)) {
    load();
    restartLoop();
}

AIUsageController::~AIUsageController() = default;

QDateTime AIUsageController::now() const {
    return m_clock.wallNow();
}

void AIUsageController::load() {
    const std::optional<QVariant> stored = m_defaults.value(AIUsagePreferences::key);
    if (!stored)
        return;
    const std::optional<QByteArray> data = m_defaults.data(AIUsagePreferences::key);
    std::optional<AIUsagePreferences> decoded = data ? AIUsagePreferences::fromJson(*data) : std::nullopt;
    if (!decoded || !decoded->isValid()) {
        // Ignored without a message, and kept aside before the next change writes over it.
        m_unreadStored = stored;
        return;
    }
    m_preferences = std::move(*decoded);
}

void AIUsageController::save() {
    if (m_unreadStored) {
        const QString recovery = AIUsagePreferences::key + QStringLiteral(".recovery");
        if (!m_defaults.value(recovery))
            m_defaults.setValue(recovery, *m_unreadStored);
        m_unreadStored.reset();
    }
    m_defaults.setValue(AIUsagePreferences::key, m_preferences.toJson());
}

void AIUsageController::update(AIUsagePreferences next) {
    if (!next.isValid() || next == m_preferences)
        return;
    const bool restart = next.enabled != m_preferences.enabled || next.refreshSeconds != m_preferences.refreshSeconds;
    m_preferences = std::move(next);
    save();
    bool agents = false;
    if (!m_preferences.liveCodex) {
        agents |= m_live.remove(AIProvider::codex) > 0;
        agents |= m_issues.remove(AIProvider::codex) > 0;
    }
    if (!m_preferences.serviceStatus && !m_status.isEmpty()) {
        m_status.clear();
        agents = true;
    }
    Q_EMIT preferencesChanged();
    if (agents)
        Q_EMIT agentsChanged();
    if (m_preferences.notifyAt)
        requestAlertPermission();
    if (restart)
        restartLoop();
    Q_EMIT changed();
}

void AIUsageController::setEnabled(bool on) {
    AIUsagePreferences copy = m_preferences;
    copy.enabled = on;
    update(std::move(copy));
}

void AIUsageController::setShowsInMenuBar(bool on) {
    AIUsagePreferences copy = m_preferences;
    copy.showsInMenuBar = on;
    update(std::move(copy));
}

void AIUsageController::setRefreshSeconds(int seconds) {
    AIUsagePreferences copy = m_preferences;
    copy.refreshSeconds = seconds;
    update(std::move(copy));
}

void AIUsageController::setNotifyAt(int percent) {
    AIUsagePreferences copy = m_preferences;
    copy.notifyAt = percent == 0 ? std::nullopt : std::optional(percent);
    update(std::move(copy));
}

void AIUsageController::setLiveCodex(bool on) {
    AIUsagePreferences copy = m_preferences;
    copy.liveCodex = on;
    update(std::move(copy));
}

void AIUsageController::setClaudeRefreshMinutes(int minutes) {
    AIUsagePreferences copy = m_preferences;
    copy.claudeRefreshMinutes = minutes;
    update(std::move(copy));
}

void AIUsageController::setServiceStatus(bool on) {
    AIUsagePreferences copy = m_preferences;
    copy.serviceStatus = on;
    update(std::move(copy));
}

void AIUsageController::setMeterWindow(const QString& window) {
    AIUsagePreferences copy = m_preferences;
    copy.meterWindow = window.isEmpty() ? std::nullopt : std::optional(window);
    update(std::move(copy));
}

void AIUsageController::setServiceEnabled(AIService service, bool on) {
    AIUsagePreferences copy = m_preferences;
    const QString raw = aiservice::rawValue(service);
    copy.services.removeAll(raw);
    if (on)
        copy.services.append(raw);
    update(std::move(copy));
}

void AIUsageController::setServiceExtra(AIService service, const QString& text) {
    // Spaces and tabs only: a line break the user pasted stays, and the reader refuses it.
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    const QString trimmed = text.mid(start, end - start).left(200);
    AIUsagePreferences copy = m_preferences;
    if (trimmed.isEmpty())
        copy.serviceExtras.remove(aiservice::rawValue(service));
    else
        copy.serviceExtras.insert(aiservice::rawValue(service), trimmed);
    update(std::move(copy));
}

void AIUsageController::addPrice(const QString& model) {
    if (m_preferences.prices.contains(model))
        return;
    AIUsagePreferences copy = m_preferences;
    copy.prices.insert(model, AIPrice{});
    update(std::move(copy));
}

void AIUsageController::removePrice(const QString& model) {
    AIUsagePreferences copy = m_preferences;
    copy.prices.remove(model);
    update(std::move(copy));
}

void AIUsageController::setPrice(const QString& model, PriceField field, double value) {
    if (!m_preferences.prices.contains(model))
        return;
    const double clamped = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 10000.0);
    AIUsagePreferences copy = m_preferences;
    AIPrice& price = copy.prices[model];
    switch (field) {
    case PriceField::input:
        price.input = clamped;
        break;
    case PriceField::cachedInput:
        price.cachedInput = clamped;
        break;
    case PriceField::output:
        price.output = clamped;
        break;
    }
    update(std::move(copy));
}

void AIUsageController::requestAlertPermission() {
    // The desktop asks no permission for notifications: what can be asked is whether a notification
    // service answers at all, and that answer is dropped as the permission's would be.
    if (m_notifications)
        m_notifications->checkService([](bool) {});
}

void AIUsageController::restartLoop() {
    ++m_loopGeneration;
    m_loopWakeup.reset();
    if (m_preferences.enabled) {
        const quint64 generation = m_loopGeneration;
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_loopGeneration)
                loopPass(generation);
        });
        return;
    }
    ++m_onEpoch;
    const bool had = !m_usage.isEmpty() || !m_live.isEmpty() || !m_status.isEmpty();
    m_usage.clear();
    m_live.clear();
    m_status.clear();
    if (had) {
        Q_EMIT usageChanged();
        Q_EMIT agentsChanged();
        Q_EMIT changed();
    }
    if (m_scanner)
        m_scanner->stopWatching();
}

void AIUsageController::loopPass(quint64 generation) {
    refresh(false, [this, generation] {
        if (generation != m_loopGeneration)
            return;
        // Measured from the end of the pass, on the continuous clock so that time asleep counts.
        const auto interval = std::chrono::seconds(m_preferences.refreshSeconds);
        m_loopWakeup = m_clock.wakeAt(m_clock.continuousNow() + interval, [this, generation] {
            // Never inside the wake-up's own call: the next pass replaces it.
            QMetaObject::invokeMethod(
                this,
                [this, generation] {
                    if (generation == m_loopGeneration)
                        loopPass(generation);
                },
                Qt::QueuedConnection);
        });
    });
}

void AIUsageController::refreshIfStale() {
    if (!m_preferences.enabled)
        return;
    if (m_refreshedAtInstant && m_clock.continuousNow() - *m_refreshedAtInstant <= std::chrono::seconds(staleSeconds))
        return;
    QTimer::singleShot(0, this, [this] { refresh(false); });
}

void AIUsageController::refresh(bool force, std::function<void()> done) {
    if (!m_preferences.enabled || m_refreshing) {
        if (done)
            QTimer::singleShot(0, this, std::move(done));
        return;
    }
    m_refreshing = true;
    if (done)
        m_passWaiters.append(std::move(done));
    Q_EMIT refreshStateChanged();
    Q_EMIT changed();
    auto pass = std::make_shared<Pass>(Pass{force, now(), m_clock.continuousNow(), m_onEpoch});
    scanStep(pass, [this, pass] {
        pricesStep(pass, [this, pass] {
            refreshCodexLimits(pass, [this, pass] {
                refreshClaudeLimits(pass, [this, pass] {
                    statusStep(pass, [this, pass] { refreshServices(pass, [this, pass] { finishPass(pass); }); });
                });
            });
        });
    });
}

void AIUsageController::scanStep(const std::shared_ptr<Pass>& pass, std::function<void()> next) {
    if (!m_scanner)
        return next();
    m_scanner->scan(pass->now, this, [this, pass, next = std::move(next)](AIUsageScanning::Usage usage) {
        if (pass->epoch == m_onEpoch && usage != m_usage) {
            m_usage = std::move(usage);
            Q_EMIT usageChanged();
            Q_EMIT changed();
        }
        next();
    });
}

void AIUsageController::pricesStep(const std::shared_ptr<Pass>& pass, std::function<void()> next) {
    if (!m_pricing)
        return next();
    m_pricing->currentPrices(pass->now, [this, next = std::move(next)](const AIPriceCatalogMap& prices) {
        if (prices != m_catalog) {
            m_catalog = prices;
            Q_EMIT usageChanged();
            Q_EMIT changed();
        }
        next();
    });
}

AIAccount AIUsageController::merged(const std::optional<AIAccount>& known, const AIAccount& newer) {
    AIAccount account = known.value_or(AIAccount{});
    if (newer.email)
        account.email = newer.email;
    if (newer.plan)
        account.plan = newer.plan;
    if (newer.renews)
        account.renews = newer.renews;
    if (newer.resetCredits)
        account.resetCredits = newer.resetCredits;
    return account;
}

bool AIUsageController::elapsedLess(const std::optional<Instant>& since, Instant now,
                                    std::chrono::seconds pause) const {
    return since && now - *since < pause;
}

void AIUsageController::refreshCodexLimits(const std::shared_ptr<Pass>& pass, std::function<void()> next) {
    static constexpr AIProvider codex = AIProvider::codex;
    const std::optional<codexlive::Credentials> credentials =
        m_sources.codexCredentials ? m_sources.codexCredentials(m_home) : std::nullopt;
    if (credentials) {
        const AIAccount account = merged(m_accounts.contains(codex) ? std::optional(m_accounts.value(codex)) : std::nullopt,
                                         credentials->account);
        if (!m_accounts.contains(codex) || m_accounts.value(codex) != account) {
            m_accounts.insert(codex, account);
            publishAgents();
        }
    }
    if (!m_preferences.liveCodex)
        return next();
    if (!pass->force && elapsedLess(m_codexAskedAt, pass->mono, codexPause))
        return next();
    m_codexAskedAt = pass->mono;
    if (!credentials || !m_sources.codexFetch) {
        m_issues.insert(codex, codexlive::Failure{codexlive::Failure::Kind::noSignIn, 0}.message());
        publishAgents();
        return next();
    }
    m_sources.codexFetch(*credentials, pass->now, this, [this, pass, next = std::move(next)](codexlive::Result result) {
        // Turned off meanwhile: the lanes and the message it would set are no longer wanted.
        if (pass->epoch == m_onEpoch && m_preferences.liveCodex) {
            if (result) {
                m_live.insert(AIProvider::codex, result->first);
                m_accounts.insert(AIProvider::codex,
                                  merged(m_accounts.contains(AIProvider::codex)
                                             ? std::optional(m_accounts.value(AIProvider::codex))
                                             : std::nullopt,
                                         result->second));
                m_issues.remove(AIProvider::codex);
            } else {
                m_issues.insert(AIProvider::codex, result.error().message());
            }
            publishAgents();
        }
        next();
    });
}

void AIUsageController::refreshClaudeLimits(const std::shared_ptr<Pass>& pass, std::function<void()> next) {
    static constexpr AIProvider claude = AIProvider::claude;
    const auto readSaved = [this, pass] {
        if (!m_sources.claudeConfig || pass->epoch != m_onEpoch)
            return;
        if (auto saved = m_sources.claudeConfig(m_home, pass->now)) {
            m_live.insert(claude, saved->first);
            m_accounts.insert(claude, merged(m_accounts.contains(claude) ? std::optional(m_accounts.value(claude))
                                                                          : std::nullopt,
                                             saved->second));
            publishAgents();
        }
    };
    readSaved();
    const int minutes = m_preferences.claudeRefreshMinutes;
    if ((minutes < 1 && !pass->force) || !m_sources.claudeRefresh)
        return next();
    if (!pass->force) {
        const std::chrono::seconds limit(qint64(minutes) * 60);
        const std::optional<QDateTime> saved = m_sources.claudeSavedAt ? m_sources.claudeSavedAt(m_home) : std::nullopt;
        // A saved time ahead of the clock (the clock was set back) counts as old, so it never holds
        // the refresher back.
        if (saved && *saved <= pass->now && pass->now <= saved->addSecs(limit.count()))
            return next();
        if (elapsedLess(m_claudeAskedAt, pass->mono, limit))
            return next();
    }
    m_claudeAskedAt = pass->mono;
    m_claudeRefreshing = true;
    publishAgents();
    m_sources.claudeRefresh(m_home, this, [this, readSaved, next = std::move(next)](claudeusage::Outcome outcome) {
        m_claudeRefreshing = false;
        switch (outcome.kind) {
        case claudeusage::Outcome::Kind::refreshed:
            m_issues.remove(claude);
            readSaved();
            break;
        case claudeusage::Outcome::Kind::notInstalled:
            m_issues.insert(claude, claudeNotInstalled);
            break;
        case claudeusage::Outcome::Kind::timedOut:
            m_issues.insert(claude, claudeTimedOut);
            break;
        case claudeusage::Outcome::Kind::failed:
            m_issues.insert(claude, outcome.message);
            break;
        }
        publishAgents();
        next();
    });
}

void AIUsageController::statusStep(const std::shared_ptr<Pass>& pass, std::function<void()> next) {
    if (!m_preferences.serviceStatus || !m_sources.status)
        return next();
    if (!pass->force && elapsedLess(m_statusAskedAt, pass->mono, statusPause))
        return next();
    m_statusAskedAt = pass->mono;
    readServiceStatus({AIProvider::claude, AIProvider::codex}, std::move(next));
}

void AIUsageController::readServiceStatus(QList<AIProvider> left, std::function<void()> next) {
    if (left.isEmpty())
        return next();
    const AIProvider provider = left.takeFirst();
    m_sources.status(provider, this,
                     [this, provider, left = std::move(left), next = std::move(next)](std::optional<QString> text) mutable {
                         if (text && m_preferences.serviceStatus && m_preferences.enabled
                             && m_status.value(provider) != *text) {
                             m_status.insert(provider, *text);
                             publishAgents();
                         }
                         readServiceStatus(std::move(left), std::move(next));
                     });
}

QList<AIService> AIUsageController::enabledServices() const {
    QList<AIService> services;
    for (const QString& raw : m_preferences.services) {
        if (const std::optional<AIService> service = aiservice::fromRaw(raw))
            services.append(*service);
    }
    return services;
}

void AIUsageController::readService(
    AIService service, const QDateTime& now,
    std::function<void(std::optional<AIServiceReading>, std::optional<QString>)> done) {
    const QString raw = aiservice::rawValue(service);
    const std::optional<QString> extra =
        m_preferences.serviceExtras.contains(raw) ? std::optional(m_preferences.serviceExtras.value(raw)) : std::nullopt;
    auto read = [this, service, extra, now, done](const QString& key) {
        if (!m_sources.service)
            return done(std::nullopt, AIServiceError::unreadable().message());
        m_sources.service(service, key, extra, now, this, [done](ServiceResult result) {
            if (result)
                done(*result, std::nullopt);
            else
                done(std::nullopt, result.error().message());
        });
    };
    if (aiservice::usesLocalSignIn(service))
        return read(QString());
    if (!m_keys)
        return done(std::nullopt, AIServiceError::needsKey().message());
    m_keys->readServiceKey(service, this, [read, done](std::optional<QString> key) {
        if (!key || key->trimmed().isEmpty())
            return done(std::nullopt, AIServiceError::needsKey().message());
        read(*key);
    });
}

void AIUsageController::refreshServices(const std::shared_ptr<Pass>& pass, std::function<void()> next) {
    const QList<AIService> services = enabledServices();
    if (services.isEmpty())
        return next();
    if (!pass->force && elapsedLess(m_servicesAskedAt, pass->mono, servicesPause))
        return next();
    m_servicesAskedAt = pass->mono;
    m_servicesRefreshing = true;
    publishServices();
    auto left = std::make_shared<qsizetype>(services.size());
    auto finish = std::make_shared<std::function<void()>>(std::move(next));
    for (AIService service : services) {
        readService(service, pass->now,
                    [this, service, left, finish](std::optional<AIServiceReading> reading, std::optional<QString> message) {
                        applyServiceResult(service, reading, message);
                        if (--*left > 0)
                            return;
                        m_servicesRefreshing = false;
                        publishServices();
                        (*finish)();
                    });
    }
}

void AIUsageController::applyServiceResult(AIService service, const std::optional<AIServiceReading>& reading,
                                           const std::optional<QString>& message) {
    if (!enabledServices().contains(service))
        return;
    if (reading) {
        m_serviceReadings.insert(service, *reading);
        m_serviceIssues.remove(service);
    } else if (message) {
        m_serviceIssues.insert(service, *message);
    } else {
        m_serviceIssues.remove(service);
    }
    publishServices();
}

void AIUsageController::refreshService(AIService service) {
    readService(service, now(), [this, service](std::optional<AIServiceReading> reading, std::optional<QString> message) {
        applyServiceResult(service, reading, message);
    });
}

void AIUsageController::saveServiceKey(const std::optional<QString>& key, AIService service,
                                       std::function<void(bool)> stored) {
    if (!m_keys) {
        m_serviceIssues.insert(service, keySaveFailed);
        publishServices();
        if (stored)
            QTimer::singleShot(0, this, [stored] { stored(false); });
        return;
    }
    m_keys->storeServiceKey(key, service, this, [this, service, stored](std::expected<void, QString> outcome) {
        if (stored)
            stored(outcome.has_value());
        if (outcome) {
            // A service that is not added shows nothing, so it is not asked either.
            if (enabledServices().contains(service))
                refreshService(service);
            return;
        }
        QString reason = outcome.error().trimmed();
        if (!reason.isEmpty() && !reason.endsWith(QLatin1Char('.')))
            reason += QLatin1Char('.');
        m_serviceIssues.insert(service, reason.isEmpty() ? keySaveFailed : keySaveFailed + QLatin1Char(' ') + reason);
        publishServices();
    });
}

void AIUsageController::hasServiceKey(AIService service, QObject* context, std::function<void(bool)> done) {
    if (!m_keys) {
        QTimer::singleShot(0, context, [done = std::move(done)] { done(false); });
        return;
    }
    m_keys->hasServiceKey(service, context, std::move(done));
}

void AIUsageController::forgetService(AIService service) {
    const bool removed = m_serviceReadings.remove(service) + m_serviceIssues.remove(service) > 0;
    if (removed)
        publishServices();
}

void AIUsageController::finishPass(const std::shared_ptr<Pass>&) {
    m_refreshedAt = now();
    m_refreshedAtInstant = m_clock.continuousNow();
    checkAlerts();
    m_refreshing = false;
    Q_EMIT refreshStateChanged();
    Q_EMIT changed();
    const QList<std::function<void()>> waiters = std::exchange(m_passWaiters, {});
    for (const std::function<void()>& waiter : waiters)
        waiter();
}

void AIUsageController::checkAlerts() {
    const AIUsageAlerts::Lanes lanesOfAgents{{AIProvider::claude, lanes(AIProvider::claude)},
                                             {AIProvider::codex, lanes(AIProvider::codex)}};
    const QList<AIUsageAlerts::Alert> due = m_alerts.check(lanesOfAgents, m_preferences.notifyAt, now());
    if (m_notifications && !due.isEmpty())
        AIUsageAlerts::post(*m_notifications, due);
}

void AIUsageController::publishAgents() {
    Q_EMIT agentsChanged();
    Q_EMIT changed();
}

void AIUsageController::publishServices() {
    Q_EMIT servicesChanged();
    Q_EMIT changed();
}

QList<AIUsageLane> AIUsageController::lanes(AIProvider provider) const {
    const QList<AIUsageLane> live = m_live.value(provider);
    if (!live.isEmpty())
        return live;
    return m_usage.value(provider).lanes;
}

std::optional<AIUsageWindow> AIUsageController::weeklyWindow(AIProvider provider) const {
    std::optional<AIUsageWindow> named;
    for (const AIUsageLane& lane : lanes(provider)) {
        for (const AIUsageWindow& window : lane.windows) {
            if (window.windowMinutes != 10080)
                continue;
            if (!window.name)
                return window;
            if (!named)
                named = window;
        }
    }
    return named;
}

AICost AIUsageController::pricedUsage(AIProvider provider, const QDateTime& from, const QDateTime& to) const {
    AIProviderUsage empty;
    empty.provider = provider;
    const auto found = m_usage.constFind(provider);
    return aiCost(found == m_usage.constEnd() ? empty : *found, from, to, m_catalog, m_preferences);
}

QList<std::tuple<QDateTime, QDateTime, AICost>> AIUsageController::weeklySpend(AIProvider provider, int count,
                                                                               const QDateTime& now) const {
    QList<std::tuple<QDateTime, QDateTime, AICost>> spend;
    const std::optional<AIUsageWindow> weekly = weeklyWindow(provider);
    if (!weekly || !weekly->resetsAt || *weekly->resetsAt <= now)
        return spend;
    constexpr qint64 week = 604800;
    for (int i = 0; i < count; ++i) {
        const QDateTime end = weekly->resetsAt->addSecs(-qint64(i) * week);
        const QDateTime start = end.addSecs(-week);
        spend.append({start, end, pricedUsage(provider, start, std::min(now, end))});
    }
    return spend;
}

std::optional<AIUsageWindow> AIUsageController::meterWindow(AIProvider provider, const QDateTime& now) const {
    return AIUsageAlerts::meterWindow(lanes(provider), m_preferences.meterWindow, now);
}

QList<std::pair<AIProvider, AIUsageWindow>> AIUsageController::meterWindows() const {
    QList<std::pair<AIProvider, AIUsageWindow>> windows;
    const QDateTime moment = now();
    for (AIProvider provider : {AIProvider::claude, AIProvider::codex}) {
        if (const std::optional<AIUsageWindow> window = meterWindow(provider, moment))
            windows.append({provider, *window});
    }
    return windows;
}

} // namespace talvorn
