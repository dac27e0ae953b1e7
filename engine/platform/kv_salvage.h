// What the key-value store does with a file that is not a readable database of ours: read the
// rows a plain scan still reaches, then keep it under a second name while a fresh store takes its
// place.
//
//   auto rows = engine::kv::readableRows(file);
//   auto aside = engine::kv::keepAside(file, why);    // "<file>.corrupt-<unix-time>"
//
// readableRows never writes to the file or its journal (it opens it immutable, read-only) and
// never fails: a file with nothing readable gives no rows. Rows whose type or value is not one the
// store writes are left out, and so are rows that lay, wholly or in part, in what a cut took away
// (strict_read_vfs.h). Main thread, like the store itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine::kv {

// One stored key as the store's table holds it.
struct Row {
    std::string key;
    std::string type;    // "bool", "int" or "string"
    int32_t number = 0;  // the value of a bool (0/1) or int row
    std::string text;    // the value of a string row
};

// Every row a forward and a backward scan of the key table can read before each meets damage;
// each key once.
std::vector<Row> readableRows(const std::string& file);

// Gives `file` a second name, `<file>.corrupt-<unix-time>[-n]`, leaving it in place; the new
// path, or an empty path with the reason in `why` when it could neither be linked nor copied.
std::filesystem::path keepAside(const std::string& file, std::string& why);

// Renames the journal files of `file` to those of `aside`, before a fresh store replaces `file`.
void moveJournalsAside(const std::string& file, const std::filesystem::path& aside);

}  // namespace engine::kv
