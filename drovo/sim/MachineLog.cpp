#include "MachineLog.h"

namespace drovo {

// A long session must not grow the log without bound; the oldest entries go first.
static constexpr size_t kMaxEntries = 10000;

void MachineLog::add(std::string text) {
    std::lock_guard lock(m_mutex);
    if (m_entries.size() >= kMaxEntries)
        m_entries.erase(m_entries.begin(), m_entries.begin() + kMaxEntries / 10);
    m_entries.push_back(std::move(text));
}

int MachineLog::count() const {
    std::lock_guard lock(m_mutex);
    return int(m_entries.size());
}

std::string MachineLog::entry(int index) const {
    std::lock_guard lock(m_mutex);
    if (index < 0 || size_t(index) >= m_entries.size())
        return {};
    return m_entries[size_t(index)];
}

void MachineLog::clear() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

} // namespace drovo
