// What the key-value store does with a file that is not a readable database of ours: read the
// rows a plain scan still reaches, then move the file aside so a fresh store can take its place.
//
//   auto rows = engine::kv::readableRows(file);       // before anything is renamed
//   auto aside = engine::kv::moveAside(file, why);    // "<file>.corrupt-<unix-time>"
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

// Renames `file` and its journal files to `<file>.corrupt-<unix-time>[-n]`; the new path, or an
// empty path with the reason in `why` when the file itself could not be renamed.
std::filesystem::path moveAside(const std::string& file, std::string& why);

// Undoes moveAside: removes what was made at `file` since (a fresh store and its journal) and
// renames `aside` and its journal files back. False, with the reason in `why`, when `aside` could
// not be renamed back.
bool moveBack(const std::filesystem::path& aside, const std::string& file, std::string& why);

}  // namespace engine::kv
