// Event trace: one JSON object a line, each with "t" (simulated seconds, 3 decimals) and "ev".
//
// The headless runner opens the trace on a file or standard output; tests capture it in memory.
//   engine::trace().openMemory();
//   engine::trace().emit("music", {{"path", "bg.mp3"}, {"loop", true}});
//   auto evs = engine::trace().events("music");
// Emitting while the trace is closed costs one branch and records nothing. A file that cannot be
// opened makes open() return false. The lines go to the file at each flush(), which the runner
// calls once a frame step: a reader that follows the file while the run goes on, or reads it after
// a kill, has every line up to the last frame (a write per line cost the headless playthrough a
// tenth of its time). A line that cannot be written (a full disk) stops the writing and marks the
// trace failed(); the runner then ends the run with status 2 and failure() in its message, instead
// of leaving a cut file behind a normal exit. Every string in an event, field
// names included, goes through escapeInvalidUtf8 first: bytes that are not UTF-8 appear as the
// text \xNN and never stop the JSON writer.
//
// Held lines: between hold() and its release() the lines are kept in order and written only by
// the release (nested holds join the outermost). A line emitted with emitWithdrawable() while
// held can still be taken back until then: a step whose outcome is not known yet (the key-value
// store's write before its commit has returned) keeps its place among the others and is never
// written unless it happened. Main thread only.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>
#include "engine/core/service.h"

#include <nlohmann/json.hpp>

namespace engine {

class Trace {
public:
    // Writes to `path` ("-" is standard output). False if the file cannot be opened, with the
    // reason in failure(); a pipe that nobody reads fails at once rather than wait for a reader.
    bool open(const std::string& path);
    // Keeps every event in memory (tests); events() returns them.
    void openMemory();
    // Flushes and stops recording; a failed flush or close marks the trace failed().
    void close();
    // Writes the lines recorded since the last flush to the file (nothing to do: no system call);
    // a failed write marks the trace failed().
    void flush();
    bool enabled() const { return file_ != nullptr || memory_; }

    // The simulated time stamped on the following events, in seconds.
    void setTime(double seconds) { time_ = seconds; }
    double time() const { return time_; }

    // Records one event; `fields` must be a JSON object (or null for none).
    void emit(std::string_view ev, const nlohmann::json& fields = nullptr);

    // Keeps the lines from now on until the matching release(), which writes them when it is the
    // outermost.
    void hold();
    void release();
    bool holding() const { return holdDepth_ > 0; }
    // Records the event like emit(); while held, returns a ticket for withdraw() (otherwise 0:
    // the line is written already).
    std::size_t emitWithdrawable(std::string_view ev, const nlohmann::json& fields);
    // The held line of `ticket` is not written (0: nothing to take back).
    void withdraw(std::size_t ticket);

    // Memory mode: all events so far, or only those whose "ev" is `ev`.
    const std::vector<nlohmann::json>& events() const { return events_; }
    std::vector<nlohmann::json> events(std::string_view ev) const;
    void clear() { events_.clear(); }

    // True once a line could not be written to the file; cleared by the next open() or
    // openMemory().
    bool failed() const { return !failure_.empty(); }
    // Why: the file name and the system's reason ("trace.jsonl: No space left on device").
    const std::string& failure() const { return failure_; }

private:
    // The line of one event, stamped with the time.
    nlohmann::ordered_json line(std::string_view ev, const nlohmann::json& fields) const;
    // Writes `lines` to the file (flushed once) and the memory.
    void record(const std::vector<nlohmann::ordered_json>& lines);
    // Records the first write failure and stops writing to the file.
    void markFailed(int error);

    FILE* file_ = nullptr;
    std::string path_;
    std::string failure_;
    bool ownsFile_ = false;
    bool memory_ = false;
    double time_ = 0.0;
    std::vector<nlohmann::json> events_;
    int holdDepth_ = 0;
    // The held lines; a withdrawn one is null.
    std::vector<nlohmann::ordered_json> held_;
};

// The trace of the engine that is alive.
inline Trace& trace() {
    return ServiceSlot<Trace>::get();
}

}  // namespace engine
