#pragma once

#include <string>
#include <string_view>

namespace drovo {

// A read-only view of a whole file through mmap: the compiler reads million-line files without
// copying them.
class MappedFile {
public:
    explicit MappedFile(const std::string &path);
    ~MappedFile();
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    bool isOpen() const { return m_open; }
    const std::string &error() const { return m_error; }
    std::string_view text() const { return {static_cast<const char *>(m_data), m_size}; }

private:
    void *m_data = nullptr;
    size_t m_size = 0;
    bool m_open = false;
    std::string m_error;
};

} // namespace drovo
