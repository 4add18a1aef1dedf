/*
 * Maps a whole file read-only. The file is opened, checked to be a regular file and mapped
 * privately with its pages read in up front, and then the descriptor is closed, since the mapping
 * outlives it. A failure leaves isOpen false, text empty and error naming the step that failed;
 * the destructor unmaps.
 */
#include "MappedFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drovo {

MappedFile::MappedFile(const std::string &path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_error = "cannot open " + path + ": " + std::strerror(errno);
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_error = "cannot open " + path + ": not a regular file";
        ::close(fd);
        return;
    }
    m_size = size_t(st.st_size);
    // An empty file counts as open with no mapping, and text() is then an empty view.
    if (m_size > 0) {
        void *data = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (data == MAP_FAILED) {
            m_error = "cannot read " + path + ": " + std::strerror(errno);
            ::close(fd);
            m_size = 0;
            return;
        }
        ::madvise(data, m_size, MADV_SEQUENTIAL);
        m_data = data;
    }
    ::close(fd);
    m_open = true;
}

MappedFile::~MappedFile() {
    if (m_data)
        ::munmap(m_data, m_size);
}

} // namespace drovo
