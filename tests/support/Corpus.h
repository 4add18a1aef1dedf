#pragma once

// The real G-code files the corpus tests read live beside the repository, not in it
// (../shared/corpus/gcode). A bare clone has none: those tests then skip with this message.

#include <filesystem>

#define KESTROW_SKIP_WITHOUT_CORPUS()                                                                        \
    do {                                                                                                     \
        if (!std::filesystem::is_directory(KESTROW_CORPUS_DIR))                                              \
            GTEST_SKIP() << "the corpus of real G-code files is not here (" KESTROW_CORPUS_DIR               \
                            "); put the shared folder beside the repository to run this test";               \
    } while (false)
