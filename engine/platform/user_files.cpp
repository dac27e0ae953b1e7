#include "engine/platform/user_files.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {

#ifdef __EMSCRIPTEN__

// The page (web/page.js) does the copying: IndexedDB answers only later, on the page's side.
EM_JS(void, pagePersistWrites, (), {
    if (Module.persistWrites) Module.persistWrites();
});

EM_JS(int, pageOfferDownload, (const char* path, const char* name), {
    return Module.offerDownload ? Module.offerDownload(UTF8ToString(path), UTF8ToString(name)) : 0;
});

void persistWrites() {
    pagePersistWrites();
}

bool offerDownload(const std::string& path, const std::string& shownName) {
    return pageOfferDownload(path.c_str(), shownName.c_str()) != 0;
}

#else

void persistWrites() {}

bool offerDownload(const std::string&, const std::string&) {
    return false;
}

#endif

}  // namespace engine
