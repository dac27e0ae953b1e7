// Promotion: the cross-promotion feed client, a process-wide object behind Promotion::s_instance.
//
//   Promotion::get()->callforMoreApps();   // at launch and when the title screen is built
//   Promotion::get()->callForLinks();      // at launch
// Made on first use (get()) and cleared with the engine it was made under, so a new engine starts
// without it. Both calls return at once; the feed arrives
// later on the main thread (engine HTTP client), is stored in the key-value store, and the
// pictures it names are downloaded into the writable directory under fixed names of our own
// ("gameName0.jpg" ... "gameName3.jpg", "moregameName0.jpg" ... "moregameName10.jpg"), never
// under a name taken from the feed. Nothing of it is shown to the player; a failing network
// changes nothing but the keys below.
//
// Keys. "downloadBigBanner" / "downloadmoreapps" guard the requests (no request while true).
// Banner feed: "rulesloadBiggerBannerResponce" (the text), "BiggBannerlinkget0/1",
// "ImagePathgameName<i>.png" (full path of gameName<i>.jpg) and "downloadComplete1gameName<i>"
// for i = 0..3. More-apps feed: "rulesloadMoreAppResponce", "moregameName<i>",
// "moregamelinkget<i>", "ImagePathmoregameName<i>.jpg" and "downloadCompletemoregameName<i>" for
// i = 0..10 (names and links only for the entries that have a picture: at most 11). Both:
// "laodingImages" (a batch is queued) and "internetoff" (a picture arrived).
//
// Each picture download answers for itself: a success marks that picture complete (not every
// picture of its feed), and a failure marks its own feed's text "NULL" and clears its own feed's
// guard (not whichever feed a shared counter points at), so that the feed is asked for again
// later. A feed whose batch had a failure keeps its guard cleared when later pictures of the batch
// arrive. The finished-download counter still counts every success and failure of both feeds.
// Picture addresses that are not http or https are skipped (one log line). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class HttpClient;
struct HttpResponse;
struct DownloadResult;
struct DownloadTask;
}  // namespace engine

class Promotion {
public:
    Promotion() = default;
    Promotion(const Promotion&) = delete;
    Promotion& operator=(const Promotion&) = delete;

    // The promotion server's address: the build setting unless overridden (--promo-server).
    static const std::string& serverAddress();
    static void setServerAddress(std::string url);
    // The more-apps feed's address: the build setting (empty by default: no such feed).
    static const std::string& moreAppsAddress();
    static void setMoreAppsAddress(std::string url);
    // The banner feed's address on the promotion server.
    static std::string bannerFeedAddress();

    static Promotion* s_instance;
    // The client, created and stored in s_instance on first use.
    static Promotion* get();

    // Asks for the more-apps feed unless "downloadmoreapps" is true.
    void callforMoreApps();
    // Asks for the banner feed unless "downloadBigBanner" is true.
    void callForLinks();

    void onHttpRequestCompletedBigBanner(engine::HttpClient& client,
                                         const engine::HttpResponse& response);
    void onHttpRequestCompletedMoreApps(engine::HttpClient& client,
                                        const engine::HttpResponse& response);

    // The items of `tag` in `text`, in document order (promotion/feed_items.h).
    static std::vector<std::string> getData(const std::string& text, const std::string& tag);

    // Queue one download per address into the writable directory: the banner pictures and the
    // more-apps pictures. `fileNames` are bare names of our own; `label` is not used.
    void downloadImageFromUrlForNewClient(const std::vector<std::string>& urls,
                                          const std::vector<std::string>& fileNames,
                                          const std::string& label);
    void downloadImageMoreAppFromUrl(const std::vector<std::string>& urls,
                                     const std::vector<std::string>& fileNames,
                                     const std::string& label);

    // Every download success and failure of either feed so far.
    std::int32_t finishedDownloads() const { return finishedDownloads_; }
    // The kept lists, as the last parse of their feed left them.
    const std::vector<std::string>& portraits() const { return portrait_; }
    const std::vector<std::string>& landscapes() const { return landscape_; }
    const std::vector<std::string>& bannerLinks() const { return bannerLink_; }
    const std::vector<std::string>& bannerShowAd() const { return bannerShowAd_; }
    const std::vector<std::string>& moreAppNames() const { return moreName_; }
    const std::vector<std::string>& moreAppImages() const { return moreImage_; }
    const std::vector<std::string>& moreAppLinks() const { return moreLink_; }
    const std::vector<std::string>& moreAppShowAd() const { return moreShowAd_; }

private:
    enum class Feed { banner, moreApps };
    void queueDownloads(Feed feed, const std::vector<std::string>& urls,
                        const std::vector<std::string>& fileNames);
    // Stores the keys of a batch of pictures and makes their download tasks.
    void queueKeys(Feed feed, const std::vector<std::string>& urls,
                   const std::vector<std::string>& fileNames,
                   std::vector<engine::DownloadTask>& tasks);
    void downloaded(Feed feed, const std::string& stem, const engine::DownloadResult& result);

    std::int32_t finishedDownloads_ = 0;
    bool bannerBatchFailed_ = false;
    bool moreAppsBatchFailed_ = false;
    std::vector<std::string> portrait_, landscape_, bannerLink_, bannerShowAd_;
    std::vector<std::string> moreName_, moreImage_, moreLink_, moreShowAd_;
    // Answers that arrive after this object is gone (a test deletes it) find it expired.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
