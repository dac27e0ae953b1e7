#include "engine/core/trace.h"

#include <cmath>

namespace engine {

bool Trace::open(const std::string& path) {
    close();
    if (path == "-") {
        file_ = stdout;
        ownsFile_ = false;
        return true;
    }
    file_ = std::fopen(path.c_str(), "w");
    ownsFile_ = file_ != nullptr;
    return file_ != nullptr;
}

void Trace::openMemory() {
    close();
    memory_ = true;
    events_.clear();
}

void Trace::close() {
    if (file_ != nullptr) {
        std::fflush(file_);
        if (ownsFile_) std::fclose(file_);
    }
    file_ = nullptr;
    ownsFile_ = false;
    memory_ = false;
}

void Trace::emit(std::string_view ev, const nlohmann::json& fields) {
    if (!enabled()) return;
    // Three decimals, kept as a JSON number: 1/30 s steps print as 0.033, 0.067, ...
    nlohmann::ordered_json line;
    line["t"] = std::round(time_ * 1000.0) / 1000.0;
    line["ev"] = ev;
    if (fields.is_object()) {
        for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
    }
    if (memory_) events_.push_back(nlohmann::json(line));
    if (file_ != nullptr) {
        std::string text = line.dump();
        text.push_back('\n');
        std::fwrite(text.data(), 1, text.size(), file_);
        // The trace is read while the run goes on (and after a kill): keep it line-buffered.
        std::fflush(file_);
    }
}

std::vector<nlohmann::json> Trace::events(std::string_view ev) const {
    std::vector<nlohmann::json> out;
    for (const auto& e : events_) {
        if (e["ev"] == ev) out.push_back(e);
    }
    return out;
}

}  // namespace engine
