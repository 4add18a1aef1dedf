#pragma once

// How far the virtual table has come for the job on display: its mesh is ready for this job, its
// corrected copy ("vTemp.tap") was written whole by this job's load, and that copy is what the
// controller holds. Owned beside the transform, not by the picture: the picture only draws.

struct VirtualTableProgress {
    bool setupComplete = false;
    bool fileCreated = false;
    bool fileLoaded = false;
};
