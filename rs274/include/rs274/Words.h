#pragma once

// The words of one line of G-code, as a reader collects them: the codes in the order written and
// the value words. The values are read only where their flag is set.

#include <array>
#include <cstddef>

namespace rs274 {

struct Words {
    static constexpr int MaxCodes = 16;
    // G and M numbers in tenths, in the order written: G91.1 is 911.
    std::array<int, MaxCodes> gCodes{};
    int gCount = 0;
    std::array<int, MaxCodes> mCodes{};
    int mCount = 0;
    // X Y Z A.
    std::array<double, 4> axis{};
    std::array<bool, 4> hasAxis{};
    // I J K.
    std::array<double, 3> ijk{};
    std::array<bool, 3> hasIjk{};
    double r = 0, f = 0, p = 0, t = 0, q = 0, l = 0;
    bool hasR = false, hasF = false, hasP = false, hasT = false, hasQ = false, hasL = false;
    // More codes of one kind than a line holds: a reader that keeps going drops the rest.
    bool tooManyCodes = false;

    // Before each line: no words.
    void clear() {
        gCount = 0;
        mCount = 0;
        hasAxis = {};
        hasIjk = {};
        hasR = hasF = hasP = hasT = hasQ = hasL = false;
        tooManyCodes = false;
    }
    void addG(double value) { add(gCodes, gCount, value); }
    void addM(double value) { add(mCodes, mCount, value); }
    bool anyAxis() const { return hasAxis[0] || hasAxis[1] || hasAxis[2] || hasAxis[3]; }
    bool anyArcWord() const { return hasIjk[0] || hasIjk[1] || hasIjk[2] || hasR; }
    // M2 or M30: nothing after this line runs.
    bool endsProgram() const {
        for (int i = 0; i < mCount; ++i)
            if (mCodes[static_cast<std::size_t>(i)] == 20 || mCodes[static_cast<std::size_t>(i)] == 300)
                return true;
        return false;
    }

    // A code in tenths, rounded half away from zero (-1 for a number no code has); inline, as
    // nearly every line has one.
    static int tenths(double value) {
        const double t = value * 10;
        if (!(t > -2e9 && t < 2e9))
            return -1;
        return static_cast<int>(t < 0 ? t - 0.5 : t + 0.5);
    }

private:
    void add(std::array<int, MaxCodes> &codes, int &count, double value) {
        if (count == MaxCodes) {
            tooManyCodes = true;
            return;
        }
        codes[static_cast<std::size_t>(count++)] = tenths(value);
    }
};

} // namespace rs274
