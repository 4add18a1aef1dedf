#pragma once

// The least any program must do to show a G-code file as a top-view picture, written plainly and
// without the program's code, as the yardstick the real figures are set against: read the file,
// split it into lines, read every word's number with from_chars into a table, follow the moves as
// a polyline with each arc cut into chords (as many as its radius in pixels needs to stay within a
// quarter pixel), and draw the polyline with a plain line raster into a 32-bit picture. What it
// leaves out (units, planes other than XY, error messages, the text view) costs a real program
// more, never less.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nearlimit {

inline std::string readFile(const std::string &path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return text;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        text.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        text.resize(done);
    }
    ::close(fd);
    return text;
}

// Offsets of each line's first byte, and one past the end.
inline void splitLines(std::string_view text, std::vector<std::size_t> &starts) {
    starts.clear();
    starts.push_back(0);
    const char *begin = text.data(), *p = begin, *end = begin + text.size();
    while (p < end) {
        const void *nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (!nl)
            break;
        p = static_cast<const char *>(nl) + 1;
        starts.push_back(static_cast<std::size_t>(p - begin));
    }
    if (starts.back() != text.size())
        starts.push_back(text.size());
}

enum Word : unsigned { WX, WY, WZ, WI, WJ, WR, WordCount };

// One line's words: the motion G it names (-1 for none) and the coordinates it sets.
struct Row {
    std::array<double, WordCount> value;
    std::uint8_t has;
    std::int8_t g;
};

inline void readTable(std::string_view text, const std::vector<std::size_t> &starts, std::vector<Row> &rows) {
    rows.resize(starts.size() - 1);
    for (std::size_t n = 0; n + 1 < starts.size(); ++n) {
        const char *p = text.data() + starts[n];
        const char *end = text.data() + starts[n + 1];
        Row &row = rows[n];
        row.has = 0;
        row.g = -1;
        while (p < end) {
            const char c = static_cast<char>(*p & ~0x20);
            if (*p == '(') {
                while (p < end && *p != ')')
                    ++p;
                ++p;
                continue;
            }
            if (*p == ';')
                break;
            if (c < 'A' || c > 'Z') {
                ++p;
                continue;
            }
            double v = 0;
            const auto [next, ec] = std::from_chars(p + 1, end, v);
            p = ec == std::errc() ? next : p + 1;
            switch (c) {
            case 'G':
                if (v >= 0 && v <= 3 && v == std::floor(v))
                    row.g = static_cast<std::int8_t>(v);
                break;
            case 'X':
                row.value[WX] = v, row.has |= 1u << WX;
                break;
            case 'Y':
                row.value[WY] = v, row.has |= 1u << WY;
                break;
            case 'Z':
                row.value[WZ] = v, row.has |= 1u << WZ;
                break;
            case 'I':
                row.value[WI] = v, row.has |= 1u << WI;
                break;
            case 'J':
                row.value[WJ] = v, row.has |= 1u << WJ;
                break;
            case 'R':
                row.value[WR] = v, row.has |= 1u << WR;
                break;
            default:
                break;
            }
        }
    }
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    void reset(int w, int h) {
        width = w;
        height = h;
        pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0xffffffffu);
    }

    void line(int x0, int y0, int x1, int y1, std::uint32_t colour) {
        if ((x0 < 0 && x1 < 0) || (y0 < 0 && y1 < 0) || (x0 >= width && x1 >= width) ||
            (y0 >= height && y1 >= height))
            return;
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            if (static_cast<unsigned>(x0) < static_cast<unsigned>(width) &&
                static_cast<unsigned>(y0) < static_cast<unsigned>(height))
                pixels[static_cast<std::size_t>(y0) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x0)] = colour;
            if (x0 == x1 && y0 == y1)
                break;
            const int e2 = 2 * err;
            if (e2 >= dy)
                err += dy, x0 += sx;
            if (e2 <= dx)
                err += dx, y0 += sy;
        }
    }
};

struct Arc {
    double cx, cy, r, a0, sweep;
};

// The arc from (x0, y0) to (x1, y1) of a G2 or G3 row, by I and J or by R.
inline Arc arcOf(const Row &row, int g, double x0, double y0, double x1, double y1) {
    constexpr double pi = 3.14159265358979323846;
    double cx, cy;
    if (row.has & (1u << WR)) {
        const double r = row.value[WR];
        const double mx = (x1 - x0) / 2, my = (y1 - y0) / 2;
        const double half = std::hypot(mx, my);
        const double h = half > 0 && std::fabs(r) > half ? std::sqrt(r * r - half * half) / half : 0;
        const double side = (g == 2) == (r > 0) ? -1 : 1;
        cx = x0 + mx - side * h * my;
        cy = y0 + my + side * h * mx;
    } else {
        cx = x0 + ((row.has & (1u << WI)) ? row.value[WI] : 0);
        cy = y0 + ((row.has & (1u << WJ)) ? row.value[WJ] : 0);
    }
    const double a0 = std::atan2(y0 - cy, x0 - cx);
    double sweep = std::atan2(y1 - cy, x1 - cx) - a0;
    if (g == 3 && sweep <= 0)
        sweep += 2 * pi;
    if (g == 2 && sweep >= 0)
        sweep -= 2 * pi;
    return {cx, cy, std::hypot(x0 - cx, y0 - cy), a0, sweep};
}

// Follows the moves: `onRapid`, `onFeed` get each straight piece's end, arcs come as chords.
template <typename Segment> void followPath(const std::vector<Row> &rows, double scale, Segment &&segment) {
    double x = 0, y = 0;
    int motion = 0;
    for (const Row &row : rows) {
        if (row.g >= 0)
            motion = row.g;
        if (!(row.has & ((1u << WX) | (1u << WY) | (1u << WZ))))
            continue;
        const double nx = (row.has & (1u << WX)) ? row.value[WX] : x;
        const double ny = (row.has & (1u << WY)) ? row.value[WY] : y;
        if (motion >= 2) {
            const Arc arc = arcOf(row, motion, x, y, nx, ny);
            const double rp = arc.r * scale;
            const double step = rp > 0.25 ? 2 * std::acos(1 - 0.25 / rp) : 7;
            const int pieces =
                static_cast<int>(std::clamp(std::ceil(std::fabs(arc.sweep) / step), 1.0, 4096.0));
            const double turn = arc.sweep / pieces;
            const double c = std::cos(turn), s = std::sin(turn);
            double ux = x - arc.cx, uy = y - arc.cy;
            for (int k = 1; k < pieces; ++k) {
                const double t = ux * c - uy * s;
                uy = ux * s + uy * c;
                ux = t;
                segment(false, arc.cx + ux, arc.cy + uy);
            }
            segment(false, nx, ny);
        } else {
            segment(motion == 0, nx, ny);
        }
        x = nx;
        y = ny;
    }
}

// Draws the table's moves, fitted into the picture with an 8-pixel margin.
inline void draw(const std::vector<Row> &rows, Picture &picture) {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    followPath(rows, 1, [&](bool, double x, double y) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    });
    const double sx = maxX > minX ? maxX - minX : 1, sy = maxY > minY ? maxY - minY : 1;
    const double scale = std::min((picture.width - 12) / sx, (picture.height - 12) / sy);
    const double ox = picture.width / 2.0 - (minX + maxX) / 2 * scale;
    const double oy = picture.height / 2.0 + (minY + maxY) / 2 * scale;
    int px = static_cast<int>(std::lround(ox)), py = static_cast<int>(std::lround(oy));
    followPath(rows, scale, [&](bool rapid, double x, double y) {
        const int qx = static_cast<int>(std::lround(ox + x * scale));
        const int qy = static_cast<int>(std::lround(oy - y * scale));
        picture.line(px, py, qx, qy, rapid ? 0xffff0000u : 0xff800000u);
        px = qx;
        py = qy;
    });
}

// The whole near-limit load of a file: what one call measures.
struct Load {
    std::string text;
    std::vector<std::size_t> starts;
    std::vector<Row> rows;
    Picture picture;

    void run(const std::string &path, int width, int height) {
        text = readFile(path);
        splitLines(text, starts);
        readTable(text, starts, rows);
        picture.reset(width, height);
        draw(rows, picture);
    }
};

} // namespace nearlimit
