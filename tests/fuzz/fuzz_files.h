// Fuzz files: the engine and the scratch folder that the document fuzzers share. A loader that
// takes a file name through Files gets each input as a file in a private folder on the search
// path; the resource root stays the game's assets, so documents that name real pictures and
// embedded layouts reach them.
//
//   extern "C" int LLVMFuzzerInitialize(int*, char***) { fuzzfiles::start(); return 0; }
//   fuzzfiles::write("fuzz.csb", data, size);   // then engine::loadLayout("fuzz.csb")
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/system/engine.h"

namespace fuzzfiles {

// The scratch folder of this process (one per fuzzing job, so parallel jobs do not share files).
inline const std::filesystem::path& dir() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("minimart-fuzz-" + std::to_string(::getpid()));
    return path;
}

// Makes the one engine the fuzzer runs against, quiet, with the scratch folder on the search path.
inline void start() {
    static std::unique_ptr<engine::Engine> alive;
    engine::setLogQuiet(true);
    alive = std::make_unique<engine::Engine>();
    std::filesystem::create_directories(dir());
    engine::files().setWritableDir((dir() / "data").string());
    engine::files().addSearchPath(dir().string());
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(dir(), ignored);
    });
}

// Writes one input as the scratch file `name`; gives its full path.
inline std::string write(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path path = dir() / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path.string();
}

}  // namespace fuzzfiles
