#pragma once

#include <QThreadPool>

namespace talvorn {

// The serial executor of one engine: a pool of one thread that it keeps, so the engine's operations
// run one at a time in the order they were asked for. Going away, it waits for the work it was handed;
// an engine declares it as its last member, so that this work never outlives what it uses.
class SerialExecutor final : public QThreadPool {
public:
    SerialExecutor()
    {
        setMaxThreadCount(1);
        setExpiryTimeout(-1);
    }
    ~SerialExecutor() override { waitForDone(); }
};

} // namespace talvorn
