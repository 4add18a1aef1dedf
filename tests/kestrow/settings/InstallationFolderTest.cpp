/*
 * Checks how the installation folder and program folder are found, both through the Qt functions
 * and through the C functions that write into a caller's buffer. TempRoots sets up a user root and
 * a shared root. The shared root is chosen only once it holds the folder asked about. The last
 * test reads the built program's ELF dynamic symbol table, to prove that the two C functions are
 * exported under their plain, unmangled names.
 */
#include "kestrow/settings/TempRoots.h"

#include "settings/InstallationFolder.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <set>
#include <string>

namespace {

TEST(InstallationFolderTest, theSharedRootOnlyWhereTheProbeExists) {
    TempRoots roots(TempRoots::Shared::Present);
    // The shared root has no such folder yet, so the user root is returned.
    EXPECT_EQ(installationFolderPath(DocumentsRoot::Shared, QStringLiteral("/CNC by Corvane")), roots.user());
    TempRoots::makeFolder(roots.sharedRoot() + QStringLiteral("/CNC by Corvane"));
    EXPECT_EQ(installationFolderPath(DocumentsRoot::Shared, QStringLiteral("/CNC by Corvane")),
              roots.sharedRoot());
    // Asking for the user root never looks at the shared root.
    EXPECT_EQ(installationFolderPath(DocumentsRoot::User, QStringLiteral("/CNC by Corvane")), roots.user());
}

TEST(InstallationFolderTest, programsPathIsTheExecutablesFolder) {
    EXPECT_EQ(installationProgramsPath(), QCoreApplication::applicationDirPath() + QStringLiteral("/"));
}

TEST(InstallationFolderTest, cInterfaceWritesIntoTheCallersBuffer) {
    TempRoots roots(TempRoots::Shared::Present);
    const QByteArray expected = QFile::encodeName(roots.user());
    // With no buffer, the call returns the length it needs, not counting the terminating zero.
    const int length = DetermineInstallationFolderPath(0, nullptr, nullptr, 0);
    EXPECT_EQ(length, expected.size());

    char small[4] = {'x', 'x', 'x', 'x'};
    // The length is returned even when the buffer is too small, so the caller can size a buffer
    // and call again.
    EXPECT_EQ(DetermineInstallationFolderPath(0, "", small, sizeof small), expected.size());
    EXPECT_EQ(small[0], 'x') << "a buffer too small is left alone";

    std::string buffer(static_cast<std::size_t>(length) + 1, '?');
    // length + 1 leaves room for the terminating zero; with the probe folder absent from the
    // shared root, the user root is written.
    EXPECT_EQ(DetermineInstallationFolderPath(1, "/nowhere", buffer.data(), length + 1), length);
    EXPECT_STREQ(buffer.c_str(), expected.constData());

    char programs[4096];
    const int programsLength = DetermineInstallationProgramsPath(programs, sizeof programs);
    // The returned length marks the end of the path, so the buffer is cut there rather than read
    // up to a zero.
    EXPECT_EQ(QFile::decodeName(QByteArray(programs, programsLength)), installationProgramsPath());
}

// The names outside tools look up in the running program must be in the executable's dynamic
// symbol table, undecorated.
std::set<std::string> definedDynamicSymbols(const QString &path) {
    QFile file(path);
    // An empty set makes the export test below fail on both names, rather than crash.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only 64-bit ELF images are parsed: anything shorter than the header or without the ELF magic
    // bytes gives an empty set.
    const QByteArray image = file.readAll();
    if (image.size() < static_cast<qsizetype>(sizeof(Elf64_Ehdr)) ||
        std::memcmp(image.constData(), ELFMAG, SELFMAG) != 0)
        return {};
    Elf64_Ehdr header;
    std::memcpy(&header, image.constData(), sizeof header);
    std::set<std::string> names;
    // Walks the section header table, which starts at e_shoff with entries e_shentsize bytes
    // apart, looking for dynamic symbol tables.
    for (int s = 0; s < header.e_shnum; ++s) {
        Elf64_Shdr section;
        std::memcpy(&section, image.constData() + header.e_shoff + s * header.e_shentsize, sizeof section);
        if (section.sh_type != SHT_DYNSYM)
            continue;
        Elf64_Shdr strings;
        // sh_link of a symbol table is the index of the section that holds its names.
        std::memcpy(&strings, image.constData() + header.e_shoff + section.sh_link * header.e_shentsize,
                    sizeof strings);
        for (Elf64_Xword at = 0; at + sizeof(Elf64_Sym) <= section.sh_size; at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, image.constData() + section.sh_offset + at, sizeof symbol);
            // Symbols with an undefined section index are imported from other libraries, so only
            // symbols the program defines are kept.
            if (symbol.st_shndx != SHN_UNDEF)
                names.insert(image.constData() + strings.sh_offset + symbol.st_name);
        }
    }
    return names;
}

TEST(InstallationFolderTest, theProgramExportsBothFunctionsByName) {
    const QString program = QStringLiteral(KESTROW_BIN_DIR "/kestrow");
    if (!QFileInfo::exists(program))
        GTEST_SKIP() << "the kestrow program is not built in " KESTROW_BIN_DIR;
    const std::set<std::string> names = definedDynamicSymbols(program);
    // extern "C" names appear exactly as written; C++ names would appear mangled and not match.
    EXPECT_TRUE(names.count("DetermineInstallationFolderPath"));
    EXPECT_TRUE(names.count("DetermineInstallationProgramsPath"));
}

} // namespace
