/*
 * Runs a G-code text through the interpreter and hands its steps, a batch at a time, to a Pipeline
 * whose worker thread plans and encodes them while the interpreter reads on. The planner's output
 * comes back through planned(), which keeps the summary (move count and bounds) and passes the
 * steps to the encoder. flush() then either writes the encoded bytes to the file in chunks, keeps
 * them for the program, or drops them when only a summary is wanted. run() is the single path
 * behind all three public calls, which differ only in the file and in whether the bytes are kept;
 * it also decides whether a failure is blamed on a G-code line or on storage.
 */
#include "GCodeCompiler.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace drovo {

namespace {

// Encoded bytes are written once at least this many (1 MiB) have gathered; whatever is left is
// written by finish().
constexpr size_t kFileChunk = size_t(1) << 20;
// take() waits while this many batches are queued, so at most four wait while one more is in the
// worker's hands.
constexpr size_t kBatchesInFlight = 4;

// Interpreter to planner to encoder, with the summary taken on the way; the encoded bytes go to
// the file a chunk at a time, or stay in the program.
class Pipeline : public StepSink {
public:
    Pipeline(const MotionLimits &limits, CompiledProgram &program, ProgramFileWriter *file, bool keepSteps)
        : m_program(program)
        , m_file(file)
        , m_keepSteps(keepSteps)
        , m_planner(limits,
                    [this](const ProgramStep *steps, size_t count) { return planned(steps, count); }) {
        // The bounds start at zero rather than at the first move, so they always take in the
        // origin: moves only between X 10 and X 20 give minimum X 0 and maximum X 20.
        m_program.minimum.fill(0);
        m_program.maximum.fill(0);
    }

    // Drops the queued batches and joins the worker, so the thread never outlives the members it
    // uses.
    ~Pipeline() override { stop(true); }

    // The planner, the encoder and the file run on a thread of their own while the interpreter
    // reads on: a few batches travel between them, their vectors handed back and forth, so the
    // memory stays that of a few batches.
    bool take(std::vector<ProgramStep> &steps, std::vector<ArcCut> &arcs) override {
        std::unique_lock lock(m_mutex);
        // The worker is started by the first batch rather than by the constructor; stop() joins it
        // only if it was started.
        if (!m_worker.joinable())
            m_worker = std::thread([this] { work(); });
        m_changed.wait(lock, [&] { return m_failed || m_queue.size() < kBatchesInFlight; });
        if (m_failed)
            return false;
        Batch batch;
        // A spare batch holds vectors the worker emptied earlier, so the swap hands the caller
        // storage that already has its capacity instead of new vectors that must grow each batch.
        if (!m_spare.empty()) {
            batch = std::move(m_spare.back());
            m_spare.pop_back();
        }
        batch.steps.swap(steps);
        batch.arcs.swap(arcs);
        m_queue.push_back(std::move(batch));
        m_changed.notify_all();
        return true;
    }

    // Waits for the thread to plan what it was given; `abandon` has it drop the rest instead.
    void stop(bool abandon) {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
            m_abandoned = abandon;
        }
        m_changed.notify_all();
        if (m_worker.joinable())
            m_worker.join();
    }

    bool finish() {
        stop(false);
        // stop(false) lets the worker plan every queued batch. m_planner.finish() then completes
        // the planning, and flush(0) writes every byte left, however few.
        if (m_failed || !m_planner.finish() || !flush(0))
            return false;
        m_program.stepCount = m_encoder.stepCount();
        m_program.durationSeconds = m_planner.duration();
        if (m_file)
            return m_file->finish(m_program, m_encoder.byteCount(), m_error);
        // With a file the body stays empty; only an in-memory compile() moves the encoded bytes
        // into the program.
        if (m_keepSteps)
            m_program.body = std::move(m_encoder.bytes());
        return true;
    }

    const std::string &error() const { return m_error; }

private:
    struct Batch {
        std::vector<ProgramStep> steps;
        std::vector<ArcCut> arcs;
    };

    void work() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_closed || !m_queue.empty(); });
            // Once closed, the worker still drains the queue before returning, unless the run was
            // abandoned, in which case the queued batches are dropped.
            if (m_queue.empty() || m_abandoned)
                return;
            Batch batch = std::move(m_queue.front());
            m_queue.pop_front();
            // The lock is released while planning so take() can queue the next batch meanwhile;
            // the planner, encoder and file are used by this thread alone until stop() joins it,
            // and by finish() after that.
            lock.unlock();
            bool ok = false;
            try {
                // The arcs reach the encoder before this batch's steps reach the planner, whose
                // output comes back to the encoder through planned().
                m_encoder.addArcs(batch.arcs);
                ok = m_planner.add(batch.steps.data(), batch.steps.size());
            } catch (const std::exception &e) {
                m_error = std::string("the compiled program could not be stored: ") + e.what();
            }
            batch.steps.clear();
            batch.arcs.clear();
            lock.lock();
            m_spare.push_back(std::move(batch));
            // A failure wakes take(), which then refuses every further batch, so the interpreter's
            // run ends.
            if (!ok) {
                m_failed = true;
                m_changed.notify_all();
                return;
            }
            m_changed.notify_all();
        }
    }

    bool planned(const ProgramStep *steps, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const ProgramStep &s = steps[i];
            // Only Move steps count toward moveCount and the bounds; tool changes, outputs, dwells
            // and pauses carry the position but do not widen them.
            if (s.kind != StepKind::Move)
                continue;
            ++m_program.moveCount;
            for (int a = 0; a < 4; ++a) {
                m_program.minimum[a] = std::min(m_program.minimum[a], s.end[a]);
                m_program.maximum[a] = std::max(m_program.maximum[a], s.end[a]);
            }
        }
        m_encoder.add(steps, count);
        return flush(kFileChunk);
    }

    bool flush(size_t atLeast) {
        std::vector<uint8_t> &bytes = m_encoder.bytes();
        // Kept bytes are never written or consumed here. With no file and nothing kept, as in
        // summarize(), the bytes are consumed without being written, so a summary holds no encoded
        // bytes in memory.
        if (m_keepSteps || bytes.size() < atLeast || bytes.empty())
            return true;
        if (m_file && !m_file->write(bytes.data(), bytes.size(), m_error))
            return false;
        m_encoder.consumed(bytes.size());
        return true;
    }

    CompiledProgram &m_program;
    ProgramFileWriter *m_file;
    bool m_keepSteps;
    ProgramEncoder m_encoder;
    PlanningStream m_planner;
    std::string m_error;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_queue;
    std::vector<Batch> m_spare;
    bool m_closed = false, m_abandoned = false, m_failed = false;
    std::thread m_worker;
};

} // namespace

bool GCodeCompiler::compile(std::string_view text, CompiledProgram &program,
                            const GCodeInterpreter::ProgressFn &progress) {
    return run(text, program, nullptr, true, progress);
}

bool GCodeCompiler::summarize(std::string_view text, CompiledProgram &summary,
                              const GCodeInterpreter::ProgressFn &progress) {
    return run(text, summary, nullptr, false, progress);
}

bool GCodeCompiler::compile(std::string_view text, const std::string &path, CompiledProgram &summary,
                            const GCodeInterpreter::ProgressFn &progress) {
    ProgramFileWriter file;
    // The summary is emptied before opening, so a file that cannot be opened leaves no stale
    // values; errorLine 0 marks the fault as not the G-code's.
    summary = CompiledProgram{};
    if (!file.open(path, m_error)) {
        m_errorLine = 0;
        return false;
    }
    return run(text, summary, &file, false, progress);
}

bool GCodeCompiler::run(std::string_view text, CompiledProgram &program, ProgramFileWriter *file,
                        bool keepSteps, const GCodeInterpreter::ProgressFn &progress) {
    // Emptied for every caller, so the counts and bounds of an earlier run never carry over.
    program = CompiledProgram{};
    GCodeInterpreter interpreter;
    interpreter.setMachineZero(m_machineZero);
    Pipeline pipeline(m_limits, program, file, keepSteps);
    const bool interpreted = interpreter.run(text, pipeline, progress);
    program.lineCount = interpreter.lineCount();
    if (!interpreted) {
        // Queued batches are dropped, and the join inside stop() ensures the worker has stopped
        // writing the pipeline's error before it is read below.
        pipeline.stop(true);
        // A step that could not be stored is the file's fault, not the line's.
        m_error = pipeline.error().empty() ? interpreter.error() : pipeline.error();
        m_errorLine = pipeline.error().empty() ? interpreter.errorLine() : 0;
        return false;
    }
    // Planning the last steps or writing and finishing the file can still fail after a clean
    // interpretation; such a fault belongs to no line.
    if (!pipeline.finish()) {
        m_error = pipeline.error();
        m_errorLine = 0;
        return false;
    }
    return true;
}

} // namespace drovo
