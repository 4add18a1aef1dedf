#pragma once

// The folder generations of the storage tree (the current one and those of earlier releases,
// whose files are carried over) and the choices the path functions take.

#include <cstdint>

enum class TPaths : std::uint8_t {
    App = 0, // the current folder
    App1 = 1,
    App2 = 2,
    App11 = 3,
    App16 = 4,
    App21 = 5, // the same folder as App
    App25 = 6,
};

// Which documents root a path may resolve under: the user's own, or the machine's shared one
// where the wanted folder already exists there.
enum class DocumentsRoot { User, Shared };

// Whether carrying a file over may replace one that appeared at the target meanwhile.
enum class KeepExisting { Yes, No };
