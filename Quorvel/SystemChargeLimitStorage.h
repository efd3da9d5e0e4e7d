#pragma once

#include "Quorvel/SystemChargeLimitFailure.h"
#include "Quorvel/SystemChargeLimitJournal.h"
#include "Quorvel/SystemChargePreferences.h"

#include <expected>
#include <optional>

namespace quorvel {

// Where the system charge-limit writer keeps all its durable state: the battery thresholds and the one
// journal. Threshold problems are `preferences` failures, journal problems `journal` failures.
class SystemChargeLimitStorage {
public:
    virtual ~SystemChargeLimitStorage() = default;

    virtual std::expected<SystemChargePreferences, SystemChargeLimitFailure> readPreferences() = 0;
    // Writes the snapshot in an order every driver accepts, then reads it back.
    virtual std::expected<void, SystemChargeLimitFailure> writePreferences(const SystemChargePreferences& snapshot) = 0;
    virtual std::expected<std::optional<SystemChargeLimitJournal>, SystemChargeLimitFailure> load() = 0;
    // Replaces the journal atomically; an unsafe or malformed journal is never overwritten.
    virtual std::expected<void, SystemChargeLimitFailure> save(const SystemChargeLimitJournal& journal) = 0;
    virtual std::expected<void, SystemChargeLimitFailure> remove() = 0;
};

} // namespace quorvel
