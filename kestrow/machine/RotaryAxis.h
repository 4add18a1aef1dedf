#pragma once

// The rotary A axis: the lathe's two probed ends, the job wrapped round it into "wTemp.tap", and
// the moves to the lathe's ends.

#include "transforms/LineAAxis.h"
#include "transforms/TransformedLines.h"

#include <QString>

#include <memory>

class ControlPanelContext;
class FourthAxisLines;

class RotaryAxis {
public:
    explicit RotaryAxis(ControlPanelContext &panel);
    ~RotaryAxis();

    // The "4th/A Axis GCode Viewer"'s lines, from which "wTemp.tap" is written.
    TransformedLines aAxisLines;
    // "wTemp.tap" was written whole by the last load.
    bool AAxisFileCreated = false;
    // Startup folder + "wTemp.tap".
    QString aAxisWorkingFile() const;
    double getAAxisLatheDistanceToCutPoint() const;
    double getAAxisLatheDepthOffset() const;
    // The A-axis view emptied between the two drawn passes of a load with the A axis on.
    void checkAAxis();
    // After the drawn passes of a load with the A axis on: "wTemp.tap" anew, from completed passes only.
    void writeAAxisWorkingFile(bool passesCompleted);
    // A load that failed leaves no A-axis working file of an earlier job behind.
    void forgetAAxisWorkingFile();
    // Probes one lathe end with the touch plate; the end's point as text, "!No Data" without one.
    QString setLatheOffset(_EndPoint pEnd);
    // Probes the pivot end again to reset the zero; "!No Data" when nothing was set.
    QString setLatheZero();
    // The stored ends (AAxisFrontEnd, AAxisRearEnd) back into the line at start, and out again.
    void restoreLatheEnds();
    void storeLatheEnds();
    // While the A axis is on, the diameter the preview unrolls the job on (twice the larger lathe
    // radius, mm); 0 otherwise.
    double unrolledDiameterMm() const;
    // The "A Axis" box was clicked by the operator.
    void AAxisClick();
    // Above the lathe's other end / pivot at clearance height (the jog panel's "Move to" buttons).
    void gotoAAxisEnd();
    void gotoAAxisPivot();

private:
    void createFourthAxisLines();
    ControlPanelContext &panel;
    std::unique_ptr<FourthAxisLines> m_fourthAxisLines;
};
