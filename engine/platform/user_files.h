// User files: what the browser build needs beyond plain files. The writable folder lives in the
// page's IndexedDB, copied from it before the game starts and back into it after every write the
// game makes lasting (persistWrites); a file the user should keep (the cake picture) is offered to
// them as a download (offerDownload). On the desktop both do nothing: files are on the disk.
//
//   if (engine::store().setBool(...)) ...   // the store calls persistWrites() after each commit
//   engine::offerDownload(fullPath, "cake.png");
// Main thread only.
#pragma once

#include <string>

namespace engine {

// Browser: copies the writable folder into lasting storage now (a copy already running is
// followed by one more, so no write is left out). Desktop: nothing.
void persistWrites();

// Browser: offers the file to the user as a download named `shownName`; true when it was offered.
// Desktop: false, nothing done.
bool offerDownload(const std::string& path, const std::string& shownName);

}  // namespace engine
