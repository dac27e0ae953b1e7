// Strict read VFS: an SQLite file layer for reading a damaged database without being told lies
// about the bytes that are not there.
//
//   sqlite3_open_v2(uri, &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, engine::kv::strictReadVfs());
//
// SQLite's own file layer answers a read that runs past the end of the file with zeros (and the
// pager makes up all-zero pages for those wholly past it): for a store file cut short, a scan then
// returns rows whose values end in zero bytes the store never held. Through this layer every read
// that comes back short fails with an I/O error instead, and the file claims to be larger than any
// store, so that SQLite asks for the pages a cut took away rather than inventing them: the scan
// stops at the cut. Everything else goes to the default file layer unchanged. Only for reading
// (the salvage of kv_salvage.h opens files immutable); writes are passed on but never made.
//
// strictReadVfs() registers the layer once (not as the default) and returns its name; nullptr
// when SQLite has no default layer to wrap. Any thread.
#pragma once

namespace engine::kv {

// The name to pass as sqlite3_open_v2's zVfs.
const char* strictReadVfs();

}  // namespace engine::kv
