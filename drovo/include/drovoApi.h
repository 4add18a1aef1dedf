/*
 * drovoApi.h — the plain C interface of the motion controller library.
 *
 * Kestrow calls these from its user-interface thread. Every operation returns 0 for success
 * (the two stop-mode calls return -1 for failure only). Texts are 8-bit: either a 4096-byte
 * zero-terminated buffer or a length-prefixed short text of up to 255 characters.
 *
 * The records are little-endian and packed at fixed offsets; the static assertions below keep
 * the layout honest on every compiler that builds either side of the interface.
 */
#ifndef DROVO_API_H
#define DROVO_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(DROVO_BUILDING_LIBRARY)
#define DROVO_API __attribute__((visibility("default")))
#else
#define DROVO_API
#endif

enum { DROVO_TEXT_BUFFER_SIZE = 4096, DROVO_SHORT_TEXT_MAX = 255, DROVO_AXIS_SLOTS = 6 };

/* The feed-rate override, in percent, that drovoApiSetFeedRateOverride accepts. */
enum { DROVO_FEED_RATE_OVERRIDE_MIN = 1, DROVO_FEED_RATE_OVERRIDE_MAX = 300 };
/* The farthest coordinate (mm, or degrees for A) a direct move may name on an axis it moves; a
   target beyond it lies orders of magnitude past any machine's travel and is refused. */
enum { DROVO_MOVE_MAX_COORDINATE = 1000000 };
/* The most points one drovoApiScanStart may probe (columns x rows); a finer grid is refused. */
enum { DROVO_SCAN_MAX_POINTS = 1000000 };

/* ErrorNumber values in the status record (0: no error). */
enum {
    DROVO_ERROR_LOAD = 2,            /* a load failed or was refused */
    DROVO_ERROR_SOFT_LIMIT = 3,      /* a move or run stopped at the edge of the travel */
    DROVO_ERROR_SCAN_NO_SURFACE = 5, /* a scan column found no surface within its Z limit */
    DROVO_ERROR_CONNECTION_LOST = 7, /* the connection was lost during motion, a run or a scan */
    DROVO_ERROR_CONFIGURATION = 8,   /* drovoApiSetConfiguration refused the record */
    DROVO_ERROR_INTERNAL = 9         /* a call failed inside the library (out of memory, say); it
                                        returned 1 and changed nothing it could not finish */
};

/* A length-prefixed text of up to 255 single-byte characters: byte 0 holds the length. */
typedef struct TDrovoShortString {
    uint8_t length;
    char text[DROVO_SHORT_TEXT_MAX];
} TDrovoShortString;

#pragma pack(push, 1)

/* Written by the library at every status read; the program only reads it. */
typedef struct TStatusStructure {
    double Position[6];
    double ProbePosition[6];
    /* The motors' step counters since the machine started (its machine position): drovoApiSetPosition
       renames Position but leaves these as they are. */
    int32_t RawPositionInSteps[6];
    int32_t ErrorNumber;
    int32_t IsConnected;
    int32_t ModelNumber;
    int32_t HardwareSerialNumber;
    int32_t FirmwareIsUpdateRequired;
    int32_t FirmwareVersionMinimumRequired;
    int32_t FirmwareVersionInstalled;
    int32_t TimeInMilliseconds;
    /* While a load compiles: the line reached, from 1. While a job runs: the line being executed,
       counted from 0 (the first line of the file is 0; a program shows it as that plus one). */
    int32_t MotionStreamLineNumber;
    int32_t MotionStreamLoadTime;
    int32_t MotionStreamJobDuration;
    int32_t MotionStreamIsNotBusy;
    int32_t MotionStreamIsWaitingForToolChange;
    int32_t MotionStreamIsLoaded;
    int32_t MotionStreamIsLoadInProgress;
    int32_t MotionStreamIsRunInProgress;
    int32_t MotionStreamIsSdCardPresent;
    int32_t MotionStreamIsSdCardLatched;
    int32_t MotionStreamLoadProgress;
    int32_t MotionStreamToolNumber;
    int32_t MotionStreamExecutionPointer;
    int32_t FeedRateOverride;
    int32_t IsMotionInProgress;
    int32_t IsDirectMotionInProgress;
    int32_t OutputPins;
    int32_t HomeSwitches;
    int32_t IsResetPinActivated;
    int32_t IsProbePinActivated;
    int32_t IsProbeInputPinOpen;
    int32_t IsScanInProgress;
    int32_t IsPaused;
    int32_t IsCycleStartActive;
    int32_t IsTerrainFollowActive;
    int32_t Ack;
    char ErrorMessage[DROVO_TEXT_BUFFER_SIZE];
} TStatusStructure;

/* Built by the program from its basic configuration; the library keeps its address. */
typedef struct TConfigurationStructure {
    double Max3DVelocity;
    double Max3DAcceleration;
    double JogAcceleration;
    double PauseAccelerationInSecondsToDecelerateOneHundredPercent;
    double StepsPerUnit[6];
    double MaxVelocity[6];
    double MaxAcceleration[6];
    double MotionBacklash[6];
    int32_t NumberOfAxes;
    int32_t SdBlockNumber;
    int32_t MinSpindleSpeedInRpm;
    int32_t MaxSpindleSpeedInRpm;
    int32_t MinPwmInPercent;
    int32_t MaxPwmInPercent;
    int32_t IgnoreM6;
    int32_t SpindleOutputMask;
    int32_t MistOutputMask;
    int32_t FloodOutputMask;
} TConfigurationStructure;

#pragma pack(pop)

#ifdef __cplusplus
#define DROVO_STATIC_ASSERT static_assert
#else
#define DROVO_STATIC_ASSERT _Static_assert
#endif

DROVO_STATIC_ASSERT(sizeof(TDrovoShortString) == 256, "short text is 256 bytes");

DROVO_STATIC_ASSERT(offsetof(TStatusStructure, Position) == 0, "Position");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, ProbePosition) == 48, "ProbePosition");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, RawPositionInSteps) == 96, "RawPositionInSteps");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, ErrorNumber) == 120, "ErrorNumber");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, IsConnected) == 124, "IsConnected");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, ModelNumber) == 128, "ModelNumber");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, HardwareSerialNumber) == 132, "HardwareSerialNumber");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, FirmwareIsUpdateRequired) == 136, "FirmwareIsUpdateRequired");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, FirmwareVersionMinimumRequired) == 140,
                    "FirmwareVersionMinimumRequired");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, FirmwareVersionInstalled) == 144, "FirmwareVersionInstalled");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, TimeInMilliseconds) == 148, "TimeInMilliseconds");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, MotionStreamLineNumber) == 152, "MotionStreamLineNumber");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, MotionStreamLoadTime) == 156, "MotionStreamLoadTime");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, MotionStreamJobDuration) == 160, "MotionStreamJobDuration");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, MotionStreamIsNotBusy) == 164, "MotionStreamIsNotBusy");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, MotionStreamIsWaitingForToolChange) == 168,
                    "MotionStreamIsWaitingForToolChange");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, MotionStreamIsLoaded) == 172, "MotionStreamIsLoaded");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, MotionStreamIsLoadInProgress) == 176,
                    "MotionStreamIsLoadInProgress");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, MotionStreamIsRunInProgress) == 180,
                    "MotionStreamIsRunInProgress");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, MotionStreamIsSdCardPresent) == 184,
                    "MotionStreamIsSdCardPresent");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, MotionStreamIsSdCardLatched) == 188,
                    "MotionStreamIsSdCardLatched");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, MotionStreamLoadProgress) == 192, "MotionStreamLoadProgress");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, MotionStreamToolNumber) == 196, "MotionStreamToolNumber");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, MotionStreamExecutionPointer) == 200,
                    "MotionStreamExecutionPointer");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, FeedRateOverride) == 204, "FeedRateOverride");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, IsMotionInProgress) == 208, "IsMotionInProgress");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, IsDirectMotionInProgress) == 212, "IsDirectMotionInProgress");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, OutputPins) == 216, "OutputPins");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, HomeSwitches) == 220, "HomeSwitches");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, IsResetPinActivated) == 224, "IsResetPinActivated");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, IsProbePinActivated) == 228, "IsProbePinActivated");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, IsProbeInputPinOpen) == 232, "IsProbeInputPinOpen");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, IsScanInProgress) == 236, "IsScanInProgress");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, IsPaused) == 240, "IsPaused");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, IsCycleStartActive) == 244, "IsCycleStartActive");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, IsTerrainFollowActive) == 248, "IsTerrainFollowActive");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, Ack) == 252, "Ack");
DROVO_STATIC_ASSERT(offsetof(TStatusStructure, ErrorMessage) == 256, "ErrorMessage");
DROVO_STATIC_ASSERT(sizeof(TStatusStructure) == 4352, "TStatusStructure is 4352 bytes");

DROVO_STATIC_ASSERT(offsetof(TConfigurationStructure, Max3DVelocity) == 0, "Max3DVelocity");
DROVO_STATIC_ASSERT(offsetof(TConfigurationStructure, Max3DAcceleration) == 8, "Max3DAcceleration");
DROVO_STATIC_ASSERT(offsetof(TConfigurationStructure, JogAcceleration) == 16, "JogAcceleration");
DROVO_STATIC_ASSERT(offsetof(TConfigurationStructure,
                             PauseAccelerationInSecondsToDecelerateOneHundredPercent) == 24,
                    "PauseAcceleration");
DROVO_STATIC_ASSERT(offsetof(TConfigurationStructure, StepsPerUnit) == 32, "StepsPerUnit");
DROVO_STATIC_ASSERT(offsetof(TConfigurationStructure, MaxVelocity) == 80, "MaxVelocity");
DROVO_STATIC_ASSERT(offsetof(TConfigurationStructure, MaxAcceleration) == 128, "MaxAcceleration");
DROVO_STATIC_ASSERT(offsetof(TConfigurationStructure, MotionBacklash) == 176, "MotionBacklash");
DROVO_STATIC_ASSERT(offsetof(TConfigurationStructure, NumberOfAxes) == 224, "NumberOfAxes");
DROVO_STATIC_ASSERT(offsetof(TConfigurationStructure, SdBlockNumber) == 228, "SdBlockNumber");
DROVO_STATIC_ASSERT(offsetof(TConfigurationStructure, MinSpindleSpeedInRpm) == 232, "MinSpindleSpeedInRpm");
DROVO_STATIC_ASSERT(offsetof(TConfigurationStructure, MaxSpindleSpeedInRpm) == 236, "MaxSpindleSpeedInRpm");
DROVO_STATIC_ASSERT(offsetof(TConfigurationStructure, MinPwmInPercent) == 240, "MinPwmInPercent");
DROVO_STATIC_ASSERT(offsetof(TConfigurationStructure, MaxPwmInPercent) == 244, "MaxPwmInPercent");
DROVO_STATIC_ASSERT(offsetof(TConfigurationStructure, IgnoreM6) == 248, "IgnoreM6");
DROVO_STATIC_ASSERT(offsetof(TConfigurationStructure, SpindleOutputMask) == 252, "SpindleOutputMask");
DROVO_STATIC_ASSERT(offsetof(TConfigurationStructure, MistOutputMask) == 256, "MistOutputMask");
DROVO_STATIC_ASSERT(offsetof(TConfigurationStructure, FloodOutputMask) == 260, "FloodOutputMask");
DROVO_STATIC_ASSERT(sizeof(TConfigurationStructure) == 264, "TConfigurationStructure is 264 bytes");

/* ---- Operations ----------------------------------------------------------------------------
 *
 * Order of calls. drovoApiVersion, drovoApiLogGetCount, drovoApiLogGetEntry, drovoLogAdd and the
 * drovoSim... calls work at any time. drovoApiReadStatus needs drovoApiInitialize first (until then
 * it leaves no record filled and answers "drovoApiInitialize has not been called"). Every other
 * call may come before drovoApiInitialize, but nothing can be seen of its effect until then, and
 * the motion calls need drovoApiConnect.
 *
 * Return codes. 0 is success. 1 is failure for every call but the two stop-mode calls, whose only
 * failure is -1; no call returns anything else. A failure leaves the machine as it was. Refused at
 * once with 1, whatever the machine's state:
 *   - any NaN or infinite number: the speed and all 6 values of drovoApiStartAccelerationMasked,
 *     the 6 values of drovoApiSetPosition, drovoApiSetGCodeStartingPoint and drovoApiAxesSetToZero
 *     (the 4 axes and the two spare slots, which should be 0), the ramps of the three stream calls
 *     (which must also not be negative), and every number of drovoApiScanStart;
 *   - a feed-rate override outside DROVO_FEED_RATE_OVERRIDE_MIN..DROVO_FEED_RATE_OVERRIDE_MAX;
 *   - a null pointer for a record, an array, a path or a text buffer (drovoApiReadStatus and
 *     drovoApiInitialize alone accept a null text buffer and then report nothing);
 *   - a path that is empty or has no terminator within its 4096-byte buffer: paths are at most
 *     4095 bytes.
 * No call throws or ends the caller: a failure inside the library (memory, say) returns 1 (a void
 * call leaves its outputs as they were) with ErrorNumber DROVO_ERROR_INTERNAL and the call named in
 * ErrorMessage.
 * Four refusals also set ErrorNumber and ErrorMessage, so a program can show why:
 *   - drovoApiStartAccelerationMasked naming, on an axis it moves, a coordinate beyond
 *     DROVO_MOVE_MAX_COORDINATE: ErrorNumber 3, ErrorMessage naming the axis and the value.
 *   - drovoApiScanStart with a grid of more than DROVO_SCAN_MAX_POINTS points: ErrorNumber 5,
 *     ErrorMessage naming the grid and the limit; nothing moves.
 *   - drovoApiSetConfiguration with a configuration the machine cannot move with: a speed or an
 *     acceleration (Max3DVelocity, Max3DAcceleration, JogAcceleration, MaxVelocity[0..3],
 *     MaxAcceleration[0..3]) that is not finite or not above zero, a spare slot or pause ramp that
 *     is negative, or any number that is not finite. ErrorNumber 8, ErrorMessage naming the field
 *     ("The configuration was refused: MaxVelocity of axis 1 is 0"); the previous configuration stays.
 *   - drovoApiMotionStreamStartLoad refused (a job is running, no path, or a refusal the simulator
 *     was set to make): ErrorNumber 2 and a message naming the file.
 * Lifetime of ErrorNumber and ErrorMessage: set by the failure that reports it and kept until the
 * next drovoApiMotionStreamStartLoad, drovoApiMotionStreamStartRunLoadedProgram, direct move,
 * drovoApiScanStart or drovoApiReset clears it (or a later failure replaces it).
 *
 * Speeds and accelerations. A requested speed is capped by Max3DVelocity and by MaxVelocity of
 * every axis that moves (scaled by that axis's share of the direction). Direct moves (modes 0 and
 * 1) accelerate and brake with Max3DAcceleration, jog segments (mode 2) with JogAcceleration.
 * The feed-rate override runs motion faster or slower in time: at p percent every speed is
 * p/100 of the planned one and every acceleration (p/100)^2 of it, for direct motion and runs
 * alike, from the moment it is set; changing it during motion is immediate, without a ramp.
 * Deceleration: drovoApiDirectStartDeceleration brakes direct motion along its path with the
 * acceleration it was started with (Max3DAcceleration or JogAcceleration) and brings a run to rest
 * along its path within 0.5 s; drovoApiMotionStreamPause(ramp) within ramp seconds. A ramp of 0
 * stops at once.
 *
 * The compiler. drovoApiMotionStreamStartLoad runs the drovogcodecompiler program found in the
 * folder of the library itself (not on the PATH); without it the load fails with ErrorNumber 2.
 */

DROVO_API void drovoApiVersion(TDrovoShortString *version);
/* Keeps both record addresses for the library's lifetime; `buffer` (4096 bytes) receives an error text. */
DROVO_API int32_t drovoApiInitialize(TStatusStructure *status, TConfigurationStructure *configuration,
                                     char *buffer);
DROVO_API int32_t drovoApiConnect(void);
DROVO_API int32_t drovoApiDisconnect(void);
/* Fills the status record given to drovoApiInitialize; `result` is empty on success. */
DROVO_API void drovoApiReadStatus(TDrovoShortString *result);
DROVO_API int32_t drovoApiSetConfiguration(const TConfigurationStructure *configuration);
DROVO_API int32_t drovoApiReset(void);
DROVO_API int32_t drovoApiDirectStartDeceleration(void);
/* mode: 0 absolute, 1 relative, 2 jog segment (relative, honouring the stop masks). */
DROVO_API int32_t drovoApiStartAccelerationMasked(double speed, const double axes[6], int32_t axesMask,
                                                  int32_t mode);
DROVO_API int32_t drovoApiSetStopMode(const int32_t stopMasks[6], int32_t reserved);
DROVO_API int32_t drovoApiSetStopModeNone(void);
/* 1 arms the probe input, 0 disarms it, 2 clears the latched ProbePosition (to all zeros) and
 * disarms the input as 0 does. Any other value is refused with 1. */
DROVO_API int32_t drovoApiSetProbePolarity(int32_t polarity);
DROVO_API int32_t drovoApiSetPosition(const double axes[6]);
DROVO_API int32_t drovoApiSetGCodeStartingPoint(const double axes[6]);
DROVO_API int32_t drovoApiAxesSetToZero(const double axes[6]);
DROVO_API int32_t drovoApiSetDigitalOutputPins(int32_t mask, int32_t value);
/* The machine's travel: the lowest and highest position each of X, Y and Z may reach, in the
 * reported coordinates (so a drovoApiSetPosition moves it with the position). A and the two
 * reserved axes have no travel limit and read 0. A job whose moves leave this box is refused at
 * drovoApiMotionStreamStartRunLoadedProgram. Returns 1 when not connected or given a null pointer. */
DROVO_API int32_t drovoApiGetMachineTravel(double minimum[6], double maximum[6]);
/* percent: DROVO_FEED_RATE_OVERRIDE_MIN..DROVO_FEED_RATE_OVERRIDE_MAX (100 = as planned); 0 is not a
 * pause (use drovoApiMotionStreamPause), and values outside the range are refused. */
DROVO_API int32_t drovoApiSetFeedRateOverride(int32_t percent);
DROVO_API int32_t drovoApiMotionStreamStartLoad(const char *path);
DROVO_API int32_t drovoApiMotionStreamStartRunLoadedProgram(int32_t reserved);
DROVO_API int32_t drovoApiMotionStreamPause(double rampSeconds);
DROVO_API int32_t drovoApiMotionStreamContinueFromPause(double rampSeconds);
DROVO_API int32_t drovoApiMotionStreamContinueFromToolChange(double rampSeconds);
DROVO_API int32_t drovoApiScanStart(double velocity, double limitX, double limitY, double limitZ,
                                    double reserved, double stepX, double stepY);
DROVO_API int32_t drovoApiScanSaveToStlFile(const char *path);
DROVO_API int32_t drovoApiScanSaveToScanDataFile(const char *path);
DROVO_API int32_t drovoApiLogGetCount(int32_t *count);
/* Copies entry `index` (0 = oldest) into `buffer` (4096 bytes, cut to 4095 and terminated).
 * Returns 1 for a null buffer or an index outside 0..count-1 (the buffer then holds ""). */
DROVO_API int32_t drovoApiLogGetEntry(int32_t index, char *buffer);
DROVO_API int32_t drovoLogAdd(const TDrovoShortString *text);

/*
 * ---- How the simulated controller behaves ----------------------------------------------------
 *
 * Probe input. Two status flags describe it, with one meaning each:
 *   IsProbePinActivated  1 while the probe senses contact: the bit touches the touch plate (or
 *                        the conductive material), or a scan probe is deflected by the surface.
 *                        It is the logical "contact" signal, whatever is plugged in.
 *   IsProbeInputPinOpen  1 while the probe circuit is electrically open. A touch plate is
 *                        normally open: the flag is 1 until the bit touches the plate, 0 during
 *                        contact ("Touch Circuit Complete"). A scan probe is normally closed: the
 *                        flag is 0 at rest and 1 when deflected (or when no probe is plugged in).
 *                        With nothing on the input it is always 1.
 *   Which accessory is fitted is a simulator setting ([Probe] Accessory = plate, scanner, none);
 *   drovoSimSetProbeTouched stands for the operator touching the probe by hand.
 * Probe polarity: 1 arms the input, so any direct move stops at the first contact (the
 *   position where contact began is latched into ProbePosition); 2 clears the latched contact;
 *   0 disarms. Stop masks: bit 16 in an axis's mask makes a jog segment (mode 2) that moves that
 *   axis stop at contact. A move that starts in contact only stops at a new contact, so the bit
 *   can always be backed off the plate.
 * Speeds are mm/s (A: deg/s), capped by the configuration's maxima; moves accelerate with
 *   Max3DAcceleration, jog segments with JogAcceleration. The feed-rate override scales the
 *   speed of every motion, direct or streamed, and takes effect at once.
 * Soft limits: a move heading out of the travel is planned to stop on the limit; it then ends
 *   with ErrorNumber 3 and an ErrorMessage. A scan column without surface within the Z limit ends
 *   the scan with ErrorNumber 5. A load that fails sets ErrorNumber 2 and an ErrorMessage that
 *   names the line ("Error on line 12: ...") or drovogcodecompiler when it could not run. A lost
 *   connection during motion, a run or a scan leaves ErrorNumber 7. A lost connection also ends
 *   a load under way and forgets the loaded program: after a replug nothing is loaded.
 * drovoApiSetGCodeStartingPoint sets where the program's zero lies (in the reported
 *   coordinates); drovoApiAxesSetToZero sets the zero of the scan's measurements; neither moves
 *   the machine or renames its position (drovoApiSetPosition does that).
 * Job stream: M3/M4 switch the router output (32) on and M5 off; M2 and M30 end the program
 *   and switch it off, as RS274 controllers stop the spindle at a program end.
 *   M6 and M0/M1 stop the run with MotionStreamIsWaitingForToolChange set until
 *   drovoApiMotionStreamContinueFromToolChange. While it waits the machine is the operator's:
 *   direct moves, jogs and probing moves are accepted and drovoApiSetPosition may rename the
 *   position (a new tool touched off); the program's zero stays where it was in the reported
 *   coordinates, so a renamed Z moves the rest of the job with the new tool. Continue is refused
 *   (1) until the machine is back at the stop point (within 0.01 mm), from where the run goes on.
 *   drovoApiMotionStreamPause(ramp) slows the run
 *   along its path to rest within ramp seconds (IsPaused); ...ContinueFromPause(ramp) speeds it
 *   up again along the same path. drovoApiDirectStartDeceleration pauses a run the same way with
 *   a 0.5 s ramp. drovoApiReset stops everything at once, ends a run and switches outputs off.
 * Motion calls return 1 while the controller is not connected.
 */

/* ---- Simulator-only operations: tests and the simulator settings use them, Kestrow never does. */

/* Re-reads the simulator settings (DROVO_SIM_CONFIG, DROVO_SIM_TIME_SCALE) and restarts the machine. */
DROVO_API void drovoSimReset(void);
/* Unplugging drops the connection and stops all motion; plugging back in allows drovoApiConnect. */
DROVO_API void drovoSimSetPlugged(int32_t plugged);
/* The digital outputs as the machine drives them (the router is 32). */
DROVO_API int32_t drovoSimOutputPins(void);
/* The lowest and highest reported coordinates (X, Y, Z, A) that direct motion (moves and jogs,
 * not the job stream) reached since the last call; the record then starts again from the present
 * position. Null pointers are ignored. */
DROVO_API void drovoSimDirectMotionExtremes(double low[4], double high[4]);
/* The controller clock in simulated milliseconds since the machine started. */
DROVO_API int64_t drovoSimClockMilliseconds(void);
/* Moves the workpiece's top: height at its centre (physical mm) and slopes in mm per mm. */
DROVO_API void drovoSimSetSurface(double top, double tiltX, double tiltY);
/* The operator's hand on the probe: 1 holds the touch plate against the bit (or deflects the
 * scan probe) until 0 lets go. Contact is reported and stops armed moves as a real touch would. */
DROVO_API void drovoSimSetProbeTouched(int32_t touched);
/* Swaps what is plugged into the probe input: 0 nothing, 1 touch plate, 2 scan probe. */
DROVO_API void drovoSimSetProbeAccessory(int32_t accessory);
/* The next `count` load calls are refused, as a controller busy or out of memory refuses them; the
 * program loaded before stays loaded. 0 takes back refusals not yet used. */
DROVO_API void drovoSimRefuseNextLoads(int32_t count);
/* The loaded program's planned duration in seconds, unrounded (0 when nothing is loaded). */
DROVO_API double drovoSimPlannedDurationSeconds(void);

#ifdef __cplusplus
}
#endif

#endif
