#pragma once

#include "Quorvel/SmcConnection.h"

#include <memory>

namespace quorvel {

// The controller service. Linux has none: tests and the test host use the simulated controller, and the
// installed helper an absent one (`SmcServiceAbsent`), so its charge and fan control run on the sysfs
// backends instead. Every user opens its own connection for one batch of calls.
class SmcService {
public:
    virtual ~SmcService() = default;
    virtual bool exists() = 0;
    // Nothing when the connection cannot be opened.
    virtual std::unique_ptr<SmcConnection> open() = 0;
};

class SmcServiceAbsent final : public SmcService {
public:
    bool exists() override { return false; }
    std::unique_ptr<SmcConnection> open() override { return nullptr; }
};

} // namespace quorvel
