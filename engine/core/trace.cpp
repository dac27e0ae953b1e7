/*
 * Builds one JSON line per event and sends it to a file, standard output or memory. emit() has
 * line() stamp and escape the event, then parks it in held_ or passes it to record(); the
 * outermost release() sends parked lines the same way. open() and openMemory() call close() first,
 * so one destination is active at a time. Failed writes, flushes and closes meet in markFailed(),
 * which drops file_ so that later events are not recorded.
 */
#include "engine/core/trace.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/core/output_file.h"
#include "engine/core/text_escape.h"

namespace engine {

namespace {

// `value` with every string in it, object keys included, made valid UTF-8.
nlohmann::json escaped(const nlohmann::json& value) {
    if (value.is_string()) return escapeInvalidUtf8(value.get_ref<const std::string&>());
    if (value.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& item : value) out.push_back(escaped(item));
        return out;
    }
    if (value.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        // Two keys that escape to the same text become one entry, and the later value wins.
        for (auto it = value.begin(); it != value.end(); ++it) {
            out[escapeInvalidUtf8(it.key())] = escaped(it.value());
        }
        return out;
    }
    return value;
}

}  // namespace

bool Trace::open(const std::string& path) {
    close();
    // Cleared after close(), which may itself record a failure of the previous file.
    failure_.clear();
    path_ = path == "-" ? "standard output" : path;
    if (path == "-") {
        file_ = stdout;
        ownsFile_ = false;
        return true;
    }
    std::string why;
    file_ = openOutputFile(path, why);
    if (file_ == nullptr) {
        failure_ = path_ + ": " + why;
        return false;
    }
    ownsFile_ = true;
    // Written at each flush(), not at each line: room for a busy frame's lines.
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    return true;
}

void Trace::openMemory() {
    close();
    failure_.clear();
    memory_ = true;
    events_.clear();
}

void Trace::flush() {
    if (file_ != nullptr && std::fflush(file_) != 0) markFailed(errno);
}

void Trace::close() {
    if (file_ != nullptr && std::fflush(file_) != 0) markFailed(errno);  // closes the file
    if (file_ != nullptr && ownsFile_) {
        FILE* file = file_;
        // Nulled before fclose(), so that markFailed() finds no file to close a second time.
        file_ = nullptr;
        if (std::fclose(file) != 0) markFailed(errno);
    }
    file_ = nullptr;
    ownsFile_ = false;
    memory_ = false;
}

// The time is stamped here, so a held line carries the time of its emit, not of its release.
nlohmann::ordered_json Trace::line(std::string_view ev, const nlohmann::json& fields) const {
    // Three decimals, kept as a JSON number: 1/30 s steps print as 0.033, 0.067, ...
    nlohmann::ordered_json line;
    line["t"] = std::round(time_ * 1000.0) / 1000.0;
    line["ev"] = escapeInvalidUtf8(ev);
    if (fields.is_object()) {
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            line[escapeInvalidUtf8(it.key())] = escaped(it.value());
        }
    }
    return line;
}

void Trace::emit(std::string_view ev, const nlohmann::json& fields) {
    if (!enabled()) return;
    if (holdDepth_ > 0) {
        held_.push_back(line(ev, fields));
        return;
    }
    record({line(ev, fields)});
}

// The ticket is the line's place in held_ counted from 1, which leaves 0 free for no ticket: the
// third held line gets 3 and sits at held_[2].
std::size_t Trace::emitWithdrawable(std::string_view ev, const nlohmann::json& fields) {
    emit(ev, fields);
    return enabled() && holdDepth_ > 0 ? held_.size() : 0;
}

void Trace::withdraw(std::size_t ticket) {
    // Nulled, not erased: erasing would shift the later lines and break their tickets.
    if (ticket > 0 && ticket <= held_.size()) held_[ticket - 1] = nullptr;
}

void Trace::hold() {
    ++holdDepth_;
}

void Trace::release() {
    // A release without a hold is ignored; with two holds open, the first release only lowers the
    // depth.
    if (holdDepth_ == 0 || --holdDepth_ > 0) return;
    std::vector<nlohmann::ordered_json> lines;
    // Empties held_ even if the trace was closed meanwhile; those lines are then dropped.
    lines.swap(held_);
    std::erase_if(lines, [](const nlohmann::ordered_json& l) { return l.is_null(); });
    if (enabled() && !lines.empty()) record(lines);
}

void Trace::record(const std::vector<nlohmann::ordered_json>& lines) {
    if (memory_) {
        for (const auto& l : lines) events_.push_back(nlohmann::json(l));
    }
    if (file_ != nullptr) {
        std::string text;
        for (const auto& l : lines) {
            text += l.dump();
            text.push_back('\n');
        }
        // Kept in the file's buffer until the frame's flush() (the buffer may write earlier).
        if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) markFailed(errno);
    }
}

void Trace::markFailed(int error) {
    // Only the first reason is kept.
    if (failure_.empty()) {
        failure_ = path_ + ": " + (error != 0 ? std::strerror(error) : "write failed");
    }
    // Nothing more goes to a file that lost a line: a trace with a hole would lie.
    if (file_ != nullptr && ownsFile_) std::fclose(file_);
    file_ = nullptr;
    ownsFile_ = false;
}

std::vector<nlohmann::json> Trace::events(std::string_view ev) const {
    std::vector<nlohmann::json> out;
    for (const auto& e : events_) {
        if (e["ev"] == ev) out.push_back(e);
    }
    return out;
}

}  // namespace engine
