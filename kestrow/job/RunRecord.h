#pragma once

// What the window shows of the run under way, kept between the run and the status refresh: the
// controller's plan spent as the job runs, the job's text, and where the run started.

#include "job/JobClock.h"
#include "job/RunProgramText.h"

#include <cstdint>

struct RunRecord {
    // Spends the controller's plan of the running job as it runs.
    JobClock jobClock;
    // The text of the running job, for tool changes and the spindle state.
    RunProgramText runProgram;
    // The starting point of the run progress: the first positive line number after a run start.
    int32_t RunStartLine = 0;
};
