// A scan's files are replaced only by whole new ones: a failure leaves what was there and says why.

#include "ScanWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each test gets its own new folder under /tmp from mkdtemp, and the destructor removes it with
// everything in it, so entries() counts only what that one test made.
class ScanWriterTest : public ::testing::Test {
protected:
    ScanWriterTest() {
        char pattern[] = "/tmp/scanwriter-XXXXXX";
        // mkdtemp fills in the six X characters of the local array in place, so m_dir has to copy
        // the name before the array goes out of scope.
        m_dir = ::mkdtemp(pattern);
    }
    ~ScanWriterTest() override { fs::remove_all(m_dir); }
    static std::string read(const fs::path &path) {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file byte for byte, with no newline translation, into one string.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Nothing but `expected` entries in the folder: no temporary file left behind.
    size_t entries() const { return size_t(std::distance(fs::directory_iterator(m_dir), {})); }

    fs::path m_dir;
    // The STL written from these four points is expected to hold exactly two triangles.
    drovo::ScanWriter m_writer{{{0, 0, 1}, {1, 0, 1}, {0, 1, 2}, {1, 1, 2}}, 2, 2};
};

TEST_F(ScanWriterTest, ANewScanReplacesTheOldFileWhole) {
    const fs::path stl = m_dir / "part.stl";
    const fs::path data = m_dir / "part.txt";
    std::ofstream(stl) << "the previous scan";
    std::string error;
    ASSERT_TRUE(m_writer.writeStl(stl.string(), error)) << error;
    ASSERT_TRUE(m_writer.writeScanData(data.string(), error)) << error;
    // A binary STL has 84 bytes of header and triangle count and 50 bytes per triangle, so 84 + 2
    // × 50 = 184 bytes, whatever length the old text had.
    EXPECT_EQ(read(stl).size(), 84u + 2 * 50u) << "header, count and two triangles";
    EXPECT_EQ(read(data).substr(0, 14), "# drovo scan: ");
    // Only part.stl and part.txt; a temporary file left beside them would make three.
    EXPECT_EQ(entries(), 2u);
}

TEST_F(ScanWriterTest, AFailedWriteLeavesWhatWasThereAndSaysWhy) {
    const struct {
        const char *name;
        fs::path path;
        const char *reason;
    } cases[] = {
        {"a folder in the file's place", m_dir / "taken", "Is a directory"},
        {"a folder that does not exist", m_dir / "gone" / "part.stl", "No such file or directory"},
    };
    // The folder takes the place the first case wants to write a file to, and its file checks that
    // a failed write leaves that folder's contents alone.
    fs::create_directory(m_dir / "taken");
    std::ofstream(m_dir / "taken" / "inside") << "kept";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(m_writer.writeStl(c.path.string(), error));
        // The message must carry both the path and the system's wording of the reason.
        EXPECT_NE(error.find("cannot write " + c.path.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_EQ(read(m_dir / "taken" / "inside"), "kept");
    // Only "taken" is left; the failed write did not create "gone" either.
    EXPECT_EQ(entries(), 1u) << "no temporary file left behind";
}

} // namespace
