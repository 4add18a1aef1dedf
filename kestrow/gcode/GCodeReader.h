#pragma once

// Reads G-code lines into the line table and the running parse state: the values of each line's
// words, the extents of the toolpath, the post-processor's header values and a G20/G21 unit
// switch. The display passes call it block by block (ProcessFile); nothing here draws. The parse
// works on the file's bytes in place: the passes re-read the whole file on every redraw.
// Beside the table, every line read also goes through the modal path interpreter, which puts the
// line's move where the machine really goes into the path table (see PathInterpreter.h).

#include "gcode/GCodeLineTransforms.h"
#include "gcode/GValue.h"
#include "gcode/LineTable.h"
#include "gcode/PathInterpreter.h"
#include "gcode/PathTable.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class GCodeLines;
class GCodeLineTransforms;
class TKVX;

class GCodeReader {
public:
    // Lines of a block may number at most this many apart (last - first).
    static constexpr int MaxBlockSpan = LineTable::BlockSize - 1;
    // No machine reaches farther than this (mm) from its zero: a coordinate word beyond it is
    // refused rather than drawn or handed on as an infinity.
    static constexpr double ReachMm = 1e6;
    // G20/G21 switch the unit only within this many lines of a block.
    static constexpr int UnitSwitchLines = 25;
    // "M3" found among this many first lines marks the start line.
    static constexpr int StartLineSearch = 26;
    // Header comments are looked for up to this 0-based line.
    static constexpr int LastHeaderLine = 8;

    explicit GCodeReader(TKVX &kvx);
    ~GCodeReader();
    GCodeReader(const GCodeReader &) = delete;
    GCodeReader &operator=(const GCodeReader &) = delete;

    // The file's lines (GCodeList); not owned.
    void setLines(const GCodeLines *lines) { m_lines = lines; }
    const GCodeLines *lines() const { return m_lines; }
    // Where the later passes send each line; null while no transform is wired.
    void setTransforms(GCodeLineTransforms *transforms) { m_transforms = transforms; }
    // Applies a unit change found in the file (TControlPanelCommands.UpdateUnits).
    void setUpdateUnits(std::function<void()> updateUnits) { m_updateUnits = std::move(updateUnits); }
    // Called with the number of lines read so far every TickLines lines inside a block, so that a
    // long pass can keep the program answering between its blocks' ends; empty: never.
    void setLineTick(std::function<void(int linesRead)> tick) { m_lineTick = std::move(tick); }
    static constexpr int TickLines = 2048;

    // Once per file load: CurPos back to its defaults and the header values cleared.
    void resetForNewFile();

    // Reads file lines first to last (one block) into table entries 0 to last - first.
    void ProcessFile(int first, int last);
    // Reads one line into table entry `index` and CurPos.
    void ProcessGCode(const QString &line, int index);
    // Reads the material size, zero corner and cylinder diameter comments of a header line.
    void ProcessGCodeHeader(const QString &line);
    // Widens the extents of `axis` (0 X, 1 Y, 2 Z) by `value` with `margin`.
    void findGCodeLimits(int axis, double value, double margin);
    void widenByArc(const PathInterpreter::Position &start, const PathMove &move);
    // Where the machine's zero lies in the program's coordinates (mm), for the passes to come.
    void setMachineZero(const PathInterpreter::Position &zero) { m_interpreter.setMachineZero(zero); }

    // One reading pass as the display runs it: the table cleared, then every block in order, each
    // prepared (no feed, no G number) and read; `afterBlock(first, last)` runs after each block,
    // where the display draws.
    void readPass(const std::function<void(int first, int last)> &afterBlock = {});

    LineTable &table() { return *m_table; }
    const LineTable &table() const { return *m_table; }
    // The moves of the block just read, and the modal path state right after the last line read:
    // for the picture and for the transforms.
    const PathTable &path() const { return *m_path; }
    const PathInterpreter &pathState() const { return m_interpreter; }

    TGValue CurPos;
    // From the header: material width and height (0 when absent), zero corner, cylinder diameter.
    double OriginX = 0;
    double OriginY = 0;
    QString Origin;
    double Dia = 0;
    // False during the first pass of a load, which only reads headers and extents.
    bool ScanSetupComplete = false;

private:
    // The picture's extents take in where the machine stands (`position` in millimetres).
    void widenTo(const PathInterpreter::Position &position);
    void readFileLine(int n, int index, char16_t separator);
    template <class Ch> void readWords(std::basic_string_view<Ch> line, int index, char16_t separator);
    template <class Ch> void readPathWordsAfterComment(std::basic_string_view<Ch> text, char16_t separator);
    void addPathWord(char16_t letter, double value);
    void refuseCoordinatesBeyondReach(int fileLine) const;
    void switchUnits(int gNumber);
    // Once per load, after the pass that switched the unit: the message naming the unit now shown.
    void tellUnitSwitch();
    void handToTransforms(const QString &normalisedLine, int index);
    MotionLine motionLine(const QString &normalisedLine, int index) const;
    double headerNumber(const QString &text) const;

    TKVX &m_kvx;
    const GCodeLines *m_lines = nullptr;
    GCodeLineTransforms *m_transforms = nullptr;
    std::function<void()> m_updateUnits;
    std::function<void(int)> m_lineTick;
    std::unique_ptr<LineTable> m_table;
    std::unique_ptr<PathTable> m_path;
    PathInterpreter m_interpreter;
    PathWords m_words;
    // For the transforms: where the line just read started, whether it was a motion line, and
    // which axes the file has named since the pass began.
    PathInterpreter::Position m_lineStart{};
    bool m_lineIsMotion = false;
    std::array<bool, 4> m_axisKnown{};
    // The file line (1-based) of table entry 0 in the block being read, for error texts.
    int m_blockFirstLine = 1;
    // The file line (1-based) whose header is being read; 0 outside a pass.
    int m_currentHeaderLine = 0;
    // Since the load began: whether the file switched the display unit, and whether the operator
    // was told.
    bool m_unitSwitched = false;
    bool m_unitSwitchTold = false;
    // Reused for every line that needs normalising, so reading a line allocates nothing.
    std::string m_normalised;
    // CurPos.Text of the last line read, still as the file's bytes: widened into CurPos.Text only
    // when someone outside the reader may look (the block's end, a callback, an error, the
    // transforms), not for each of a million lines.
    std::string_view m_pendingText;
    bool m_textPending = false;
    void settleText();
};
