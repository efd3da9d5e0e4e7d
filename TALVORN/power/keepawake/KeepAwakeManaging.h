#pragma once

namespace talvorn {

// How the session controller holds its one power activity, so another holder can stand in.
class KeepAwakeManaging {
public:
    virtual ~KeepAwakeManaging() = default;

    virtual bool isActive() const = 0;
    // Takes a new activity and only then lets go of the previous one. False when the system refused:
    // the previous activity, if any, is then still held unchanged, so what is shown stays true.
    virtual bool begin(bool keepDisplayAwake) = 0;
    virtual void end() = 0;
};

} // namespace talvorn
