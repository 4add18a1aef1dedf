#pragma once

#include <array>

namespace drovo {

// The probe input as a direct move sees it while it walks its path. It lets the motion stop on
// contact without depending on the probing and scanning that, in turn, drive the motion.
class ContactSensor {
public:
    using Axes = std::array<double, 4>;

    // Whether anything is wired to the probe input at all.
    virtual bool isFitted() const = 0;
    virtual bool touches(const Axes &physical) const = 0;
    // Whether contact stops a move regardless of the stop masks.
    virtual bool haltsEveryMove() const = 0;
    virtual void recordContact(const Axes &reported) = 0;

protected:
    ~ContactSensor() = default;
};

} // namespace drovo
