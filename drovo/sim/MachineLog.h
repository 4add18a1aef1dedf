#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace drovo {

// The controller's own log: entries from the library and from the program (drovoLogAdd).
// Thread-safe, since the simulation thread and the caller's thread both write to it.
class MachineLog {
public:
    void add(std::string text);
    int count() const;
    // Empty when the index is out of range.
    std::string entry(int index) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

} // namespace drovo
