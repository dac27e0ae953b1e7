#include "promotion/promotion.h"

#include <algorithm>

#include "common/keys.h"
#include "engine/core/log.h"
#include "engine/net/downloader.h"
#include "engine/net/http_client.h"
#include "engine/net/transfer_limits.h"
#include "engine/platform/files.h"
#include "engine/platform/kv_store.h"
#include "engine/render/picture_header.h"
#include "engine/render/texture.h"
#include "engine/system/engine.h"
#include "promotion/feed_items.h"

// Stays null until the first get().
Promotion* Promotion::s_instance = nullptr;

namespace {

// The feeds' own keys and values.
constexpr const char* kRequestTag = "Get Response";
constexpr const char* kBannerDocument = "PromoApps/FullScreenAds.xml";
constexpr const char* kBannerText = "rulesloadBiggerBannerResponce";
constexpr const char* kMoreAppsText = "rulesloadMoreAppResponce";
constexpr const char* kBannerLink = "BiggBannerlinkget";
constexpr const char* kMoreAppName = "moregameName";
constexpr const char* kMoreAppLink = "moregamelinkget";
constexpr const char* kLoadingImages = "laodingImages";
constexpr const char* kInternetOff = "internetoff";
constexpr const char* kFailedText = "NULL";
constexpr double kConnectTimeout = 4;
constexpr std::size_t kMoreAppPictures = 11;
// The more-apps entries whose names and links are stored: those that have a picture. A feed may
// list any number (the HTTP client lets 1 MiB through, room for 25,000 of them), but an entry
// without its picture cannot be shown, and each stored one is two keys every launch reads past.
constexpr std::size_t kMoreAppEntries = kMoreAppPictures;

// Returns a reference to one shared string that starts with the address set at build time. The
// setter writes through that reference, and the next request reads the new value.
std::string& server() {
    static std::string address = MINIMART_PROMO_SERVER;
    return address;
}

std::string& moreApps() {
    static std::string address = MINIMART_MORE_APPS_FEED;
    return address;
}

// What differs between the two feeds' picture keys.
struct PictureKeys {
    const char* completePrefix;  // + stem: "downloadComplete1gameName0"
    const char* pathSuffix;      // "ImagePath" + stem + suffix: "ImagePathgameName0.png"
};

// The banner's path keys end in ".png" although its files are ".jpg"; the keys are kept as they
// are, since other code reads them.
PictureKeys keysOf(bool banner) {
    return banner ? PictureKeys{"downloadComplete1", ".png"}
                  : PictureKeys{"downloadComplete", ".jpg"};
}

// "gameName2.jpg" -> "gameName2".
std::string stemOf(const std::string& fileName) {
    // Cuts at the last dot, so "a.b.jpg" gives "a.b"; a name without a dot comes back unchanged.
    const auto dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

// Our own picture names are bare file names: one that would leave the writable directory is
// refused.
bool isBareName(const std::string& name) {
    // "." and ".." name directories, both kinds of slash would lead into another one, and an
    // embedded NUL would end the path early wherever it is used as a C string.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

const std::string& Promotion::serverAddress() {
    return server();
}

void Promotion::setServerAddress(std::string url) {
    server() = std::move(url);
}

const std::string& Promotion::moreAppsAddress() {
    return moreApps();
}

void Promotion::setMoreAppsAddress(std::string url) {
    moreApps() = std::move(url);
}

std::string Promotion::bannerFeedAddress() {
    std::string base = server();
    // Adds the slash when it is missing, so "a/b" and "a/b/" both give
    // "a/b/PromoApps/FullScreenAds.xml". An empty base gives the document name alone.
    if (!base.empty() && base.back() != '/') base += '/';
    return base + kBannerDocument;
}

Promotion* Promotion::get() {
    if (!s_instance) {
        s_instance = new Promotion();
        // It belongs to the engine it was made under: that engine's end clears it, so the next
        // engine (a relaunch, a test's) starts without it, as a new process would.
        if (engine::Engine* e = engine::Engine::current()) {
            e->atTeardown([] {
                delete s_instance;
                s_instance = nullptr;
            });
        }
    }
    return s_instance;
}

std::vector<std::string> Promotion::getData(const std::string& text, const std::string& tag) {
    return promotion::feedItems(text, tag);
}

void Promotion::callForLinks() {
    auto& store = engine::store();
    // The flag is kept in the store and set by downloaded(), so once the pictures have arrived no
    // further request is sent.
    if (store.getBool(keys::downloadBigBanner, false)) return;
    auto& http = engine::http();
    // Set before sending so that this request is bounded by it too.
    http.setTimeoutForConnect(kConnectTimeout);
    // The answer may come after this object is gone. The callback therefore tests the weak pointer
    // before it uses the captured `this`.
    std::weak_ptr<int> alive = alive_;
    http.send({.url = bannerFeedAddress(),
               .tag = kRequestTag,
               .done = [this, alive](engine::HttpClient& client, const engine::HttpResponse& r) {
                   if (!alive.expired()) onHttpRequestCompletedBigBanner(client, r);
               }});
}

void Promotion::callforMoreApps() {
    auto& store = engine::store();
    if (store.getBool(keys::downloadmoreapps, false)) return;
    auto& http = engine::http();
    http.setTimeoutForConnect(kConnectTimeout);
    std::weak_ptr<int> alive = alive_;
    http.send({.url = moreAppsAddress(),
               .tag = kRequestTag,
               .done = [this, alive](engine::HttpClient& client, const engine::HttpResponse& r) {
                   if (!alive.expired()) onHttpRequestCompletedMoreApps(client, r);
               }});
}

void Promotion::onHttpRequestCompletedBigBanner(engine::HttpClient&,
                                                const engine::HttpResponse& response) {
    if (!response.ok || response.body.empty()) return;
    auto& store = engine::store();
    bool complete = false;
    // The feed's keys in one commit; the pictures' keys in another, before they are queued.
    store.inOneCommit([&] {
        store.setString(kBannerText, response.body);
        const std::string text = store.getString(kBannerText);
        portrait_ = getData(text, "portrait");
        landscape_ = getData(text, "landscape");
        bannerLink_ = getData(text, "link");
        bannerShowAd_ = getData(text, "showAd");
        if (portrait_.empty() || landscape_.empty() || bannerLink_.empty()) return;
        complete = true;
        for (std::size_t i = 0; i < std::min<std::size_t>(2, bannerLink_.size()); ++i) {
            store.setString(kBannerLink + std::to_string(i), bannerLink_[i]);
        }
        store.setBool(keys::downloadBigBanner, false);
    });
    if (!complete) return;
    // Portrait and landscape alternate; a feed with a single item of either skips the missing
    // pictures and keeps the others' names.
    std::vector<std::string> urls, files;
    for (std::size_t i = 0; i < 2; ++i) {
        if (i < portrait_.size()) {
            urls.push_back(portrait_[i]);
            files.push_back("gameName" + std::to_string(2 * i) + ".jpg");
        }
        if (i < landscape_.size()) {
            urls.push_back(landscape_[i]);
            files.push_back("gameName" + std::to_string(2 * i + 1) + ".jpg");
        }
    }
    downloadImageFromUrlForNewClient(urls, files, "portrait1");
}

void Promotion::onHttpRequestCompletedMoreApps(engine::HttpClient&,
                                               const engine::HttpResponse& response) {
    if (!response.ok || response.body.empty()) return;
    auto& store = engine::store();
    bool complete = false;
    store.inOneCommit([&] {
        store.setString(kMoreAppsText, response.body);
        const std::string text = store.getString(kMoreAppsText);
        moreName_ = getData(text, "name");
        moreImage_ = getData(text, "image");
        moreLink_ = getData(text, "link");
        moreShowAd_ = getData(text, "showAd");
        if (moreName_.empty() || moreImage_.empty() || moreLink_.empty()) return;
        complete = true;
        for (std::size_t i = 0; i < std::min(kMoreAppEntries, moreName_.size()); ++i) {
            store.setString(kMoreAppName + std::to_string(i), moreName_[i]);
            // A feed with fewer links than names leaves the missing links unwritten.
            if (i < moreLink_.size()) {
                store.setString(kMoreAppLink + std::to_string(i), moreLink_[i]);
            }
        }
        store.setBool(keys::downloadmoreapps, false);
    });
    if (!complete) return;
    std::vector<std::string> urls, files;
    for (std::size_t i = 0; i < std::min(kMoreAppPictures, moreImage_.size()); ++i) {
        urls.push_back(moreImage_[i]);
        files.push_back("moregameName" + std::to_string(i) + ".jpg");
    }
    downloadImageMoreAppFromUrl(urls, files, "moreappsimages");
}

// The last argument is accepted and ignored; the feed is what selects the keys and flags.
void Promotion::downloadImageFromUrlForNewClient(const std::vector<std::string>& urls,
                                                 const std::vector<std::string>& fileNames,
                                                 const std::string&) {
    queueDownloads(Feed::banner, urls, fileNames);
}

void Promotion::downloadImageMoreAppFromUrl(const std::vector<std::string>& urls,
                                            const std::vector<std::string>& fileNames,
                                            const std::string&) {
    queueDownloads(Feed::moreApps, urls, fileNames);
}

void Promotion::queueDownloads(Feed feed, const std::vector<std::string>& urls,
                               const std::vector<std::string>& fileNames) {
    auto& store = engine::store();
    (feed == Feed::banner ? bannerBatchFailed_ : moreAppsBatchFailed_) = false;
    // Each picture is marked queued, in one commit for the batch, before its download goes out.
    std::vector<engine::DownloadTask> tasks;
    store.inOneCommit([&] { queueKeys(feed, urls, fileNames, tasks); });
    for (auto& task : tasks) engine::downloader().download(std::move(task));
}

void Promotion::queueKeys(Feed feed, const std::vector<std::string>& urls,
                          const std::vector<std::string>& fileNames,
                          std::vector<engine::DownloadTask>& tasks) {
    auto& store = engine::store();
    store.setBool(kLoadingImages, true);
    const std::string dir = engine::files().writableDir();
    const PictureKeys keys = keysOf(feed == Feed::banner);
    std::weak_ptr<int> alive = alive_;
    const int maxSide = engine::Texture::maxSide();
    for (std::size_t i = 0; i < std::min(urls.size(), fileNames.size()); ++i) {
        const std::string& name = fileNames[i];
        if (!isBareName(name)) {
            engine::log("promotion: picture name '%s' refused", name.c_str());
            continue;
        }
        // Addresses come from the feed: nothing but http and https is fetched.
        if (!engine::isWebAddress(urls[i])) {
            engine::log("promotion: %s: '%s' is not an http(s) address", name.c_str(),
                        urls[i].c_str());
            continue;
        }
        const std::string stem = stemOf(name);
        store.setBool(keys.completePrefix + stem, false);
        store.setString("ImagePath" + stem + keys.pathSuffix, dir + name);
        tasks.push_back({.url = urls[i],
                         .path = dir + name,
                         .id = "",
                         .done =
                             [this, alive, feed, stem](const engine::DownloadResult& result) {
                                 if (!alive.expired()) downloaded(feed, stem, result);
                             },
                         // Marked complete only as a picture the game could show: an HTML page
                         // or a header claiming a huge picture is a download error.
                         .check =
                             [maxSide](const std::string& file) {
                                 return engine::pictureProblem(file, maxSide);
                             }});
    }
}

void Promotion::downloaded(Feed feed, const std::string& stem,
                           const engine::DownloadResult& result) {
    ++finishedDownloads_;
    auto& store = engine::store();
    const bool banner = feed == Feed::banner;
    const char* guard = banner ? keys::downloadBigBanner : keys::downloadmoreapps;
    bool& batchFailed = banner ? bannerBatchFailed_ : moreAppsBatchFailed_;
    store.inOneCommit([&] {
        if (!result.ok) {
            batchFailed = true;
            store.setString(banner ? kBannerText : kMoreAppsText, kFailedText);
            store.setBool(guard, false);
            return;
        }
        store.setBool(keysOf(banner).completePrefix + stem, true);
        store.setBool(kInternetOff, true);
        if (!batchFailed) store.setBool(guard, true);
    });
}
