#include "promotion/promotion.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/keys.h"
#include "engine/net/http_client.h"
#include "engine/platform/kv_store.h"
#include "scenes/menu/main_menu.h"
#include "tests/game/scene_fixture.h"
#include "tests/support/local_http.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Passed as the default when reading the store, so that a missing key can be told from a key that
// holds an empty string.
constexpr const char* kAbsent = "<absent>";

// The first bytes of a JPEG whose frame header states `height` x `width`.
std::string jpegHead(unsigned height, unsigned width) {
    const char head[] = {'\xFF',
                         '\xD8',
                         '\xFF',
                         '\xC0',
                         0,
                         17,
                         8,
                         static_cast<char>(height >> 8),
                         static_cast<char>(height & 0xFF),
                         static_cast<char>(width >> 8),
                         static_cast<char>(width & 0xFF)};
    return std::string(head, sizeof head);
}

// What the test server sends for the picture `name`: a small JPEG's header, then the name.
std::string picture(const std::string& name) {
    return jpegHead(16, 16) + "picture " + name;
}

// ---- the item extraction ----

TEST(PromotionGetData, ItemsOfATag) {
    struct Case {
        const char* text;
        const char* tag;
        std::vector<std::string> items;
    };
    // An item runs from the first > after the opening name to the next closing tag. The closing
    // name is matched as a prefix too: in <links>a</links> the text </link> never occurs, yet a is
    // expected. An item without its closing tag is dropped, while the items before it are kept.
    const Case cases[] = {
        {"<link>a</link><link>b</link>", "link", {"a", "b"}},
        {"<feed><link id=\"1\" x='>'>a</link></feed>", "link", {"'>a"}},  // up to the first >
        {"<portrait lang=en>p</portrait>", "portrait", {"p"}},
        {"<link> a &amp; b </link>", "link", {" a &amp; b "}},  // verbatim
        {"<link></link>", "link", {""}},
        {"<name>x</name>", "link", {}},
        {"", "link", {}},
        {"<link>a</link><link>unclosed", "link", {"a"}},
        {"<link", "link", {}},                                    // no > after the tag
        {"<links>a</links>", "link", {"a"}},                      // anything may follow the name
        {"<link>a<link>b</link>c</link>", "link", {"a<link>b"}},  // no nesting
        {"</link><link>a</link>", "link", {"a"}},
        {"<link>a</LINK>", "link", {}},  // case matters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Comparing whole vectors checks the number and order of the items as well as their text.
        // An empty item, {""}, is different from no item, {}.
        EXPECT_EQ(Promotion::getData(c.text, c.tag), c.items);
    }
}

// ---- the client against a server of the test's own ----

// The feeds the server answers with; set by the test, read by the server's thread.
class Feeds {
public:
    // Replaces both feeds under one lock, so passing "" for one of them empties it, and the server
    // then answers that route with an empty body.
    void set(std::string banner, std::string moreApps) {
        std::lock_guard lock(mutex_);
        banner_ = std::move(banner);
        moreApps_ = std::move(moreApps);
    }
    // Returns a copy made while the lock is held. A reference would let the server's thread read
    // the string while the test replaces it.
    std::string banner() const {
        std::lock_guard lock(mutex_);
        return banner_;
    }
    std::string moreApps() const {
        std::lock_guard lock(mutex_);
        return moreApps_;
    }

private:
    // Mutable so that the const getters can lock it.
    mutable std::mutex mutex_;
    std::string banner_, moreApps_;
};

class PromotionTest : public gamefix::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ASSERT_TRUE(server_.ok());
        Promotion::setServerAddress(server_.url("/"));
        Promotion::setMoreAppsAddress(server_.url("/more.xml"));
        engine::trace().clear();
    }
    void TearDown() override {
        SceneTest::TearDown();
        Promotion::setServerAddress("");
        Promotion::setMoreAppsAddress("");
    }
    static void routes(httplib::Server& s, Feeds* feeds) {
        s.Get("/PromoApps/FullScreenAds.xml",
              [feeds](const auto&, auto& res) { res.set_content(feeds->banner(), "text/xml"); });
        s.Get("/more.xml",
              [feeds](const auto&, auto& res) { res.set_content(feeds->moreApps(), "text/xml"); });
        s.Get(R"(/pic/(\w+)\.jpg)", [](const httplib::Request& req, auto& res) {
            res.set_content(picture(req.matches[1].str()), "image/jpeg");
        });
        s.Get("/page.jpg", [](const auto&, auto& res) {
            res.set_content("<html><body>Not here</body></html>", "text/html");
        });
        s.Get("/huge.jpg", [](const auto&, auto& res) {
            res.set_content(jpegHead(65535, 65535) + "small file", "image/jpeg");
        });
        s.Get("/missing.jpg", [](const auto&, auto& res) { res.status = 404; });
        testsupport::addTrickle(s, "/trickle.jpg", "image/jpeg");
    }
    std::string pic(const std::string& name) const { return server_.url("/pic/" + name + ".jpg"); }
    // A banner feed: portrait, landscape and link items as given.
    static std::string bannerFeed(const std::vector<std::string>& portraits,
                                  const std::vector<std::string>& landscapes,
                                  const std::vector<std::string>& links) {
        std::string out = "<?xml version=\"1.0\"?>\n<ads>\n";
        for (std::size_t i = 0; i < 2; ++i) {
            if (i < portraits.size())
                out +=
                    "<portrait id=\"" + std::to_string(i) + "\">" + portraits[i] + "</portrait>\n";
            if (i < landscapes.size()) out += "<landscape>" + landscapes[i] + "</landscape>\n";
            if (i < links.size()) out += "<link>" + links[i] + "</link>\n";
            out += "<showAd>" + std::to_string(i) + "</showAd>\n";
        }
        return out + "</ads>\n";
    }
    std::string fullBanner() const {
        return bannerFeed({pic("p0"), pic("p1")}, {pic("l0"), pic("l1")},
                          {"https://example.org/a", "https://example.org/b"});
    }
    static std::string text(const std::string& key) {
        return engine::store().getString(key, kAbsent);
    }
    static bool flag(const std::string& key, bool def = false) {
        return engine::store().getBool(key, def);
    }
    std::string fileAt(const std::string& name) const {
        std::ifstream in(dir() / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> leftovers() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir())) {
            if (e.path().string().ends_with(".part")) out.push_back(e.path().filename().string());
        }
        return out;
    }
    static std::string writable() { return engine::files().writableDir(); }
    static fs::path dir() { return writable(); }

    // Must stay declared before server_: members are destroyed in reverse order, so the server
    // goes first and its handlers never see a destroyed Feeds.
    Feeds feeds_;
    testsupport::LocalHttp server_{[this](httplib::Server& s) { routes(s, &feeds_); }};
};

TEST_F(PromotionTest, TheBannerFeedEndToEnd) {
    const std::string feed = fullBanner();
    feeds_.set(feed, "");
    Promotion* promo = Promotion::get();
    promo->callForLinks();
    EXPECT_EQ(engine::http().timeoutForConnect(), 4);
    ASSERT_TRUE(testsupport::settleNet());

    EXPECT_EQ(text("rulesloadBiggerBannerResponce"), feed);
    EXPECT_EQ(promo->portraits(), (std::vector<std::string>{pic("p0"), pic("p1")}));
    EXPECT_EQ(promo->bannerShowAd(), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(text("BiggBannerlinkget0"), "https://example.org/a");
    EXPECT_EQ(text("BiggBannerlinkget1"), "https://example.org/b");
    // Portrait, landscape, portrait, landscape.
    const char* sources[] = {"p0", "l0", "p1", "l1"};
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        SCOPED_TRACE(n);
        EXPECT_EQ(text("ImagePathgameName" + n + ".png"), writable() + "gameName" + n + ".jpg");
        EXPECT_EQ(fileAt("gameName" + n + ".jpg"), picture(sources[i]));
        EXPECT_TRUE(flag("downloadComplete1gameName" + n));
    }
    EXPECT_TRUE(flag("laodingImages"));
    EXPECT_TRUE(flag("internetoff"));
    EXPECT_TRUE(flag(keys::downloadBigBanner));
    EXPECT_EQ(promo->finishedDownloads(), 4);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});

    // The request, then the four pictures queued and finished in the order they were queued.
    const auto http = events("http");
    ASSERT_EQ(http.size(), 1u);
    EXPECT_EQ(http[0]["url"], server_.url("/PromoApps/FullScreenAds.xml"));
    EXPECT_EQ(http[0]["tag"], "Get Response");
    const auto done = events("download_done");
    ASSERT_EQ(done.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(done[i]["url"], pic(sources[i]));
        EXPECT_EQ(done[i]["ok"], true);
    }
    // Each picture is marked queued (false) before its download goes out.
    const auto& all = allEvents();
    std::size_t queuedAt = 0, markedAt = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i]["ev"] == "download" && all[i]["url"] == pic("l1")) queuedAt = i;
        if (all[i]["ev"] == "store" && all[i]["key"] == "downloadComplete1gameName3" &&
            all[i]["value"] == false) {
            markedAt = i;
        }
    }
    EXPECT_LT(markedAt, queuedAt);
}

TEST_F(PromotionTest, TheMoreAppsFeedWithItsElevenPictures) {
    std::string feed = "<apps>";
    for (int i = 0; i < 12; ++i) {  // one more than is fetched
        const std::string n = std::to_string(i);
        feed += "<app><name>Game " + n + "</name><image>" + pic("m" + n) +
                "</image><link>https://example.org/" + n + "</link><showAd>1</showAd></app>";
    }
    feed += "</apps>";
    feeds_.set("", feed);
    Promotion* promo = Promotion::get();
    promo->callforMoreApps();
    ASSERT_TRUE(testsupport::settleNet());

    EXPECT_EQ(text("rulesloadMoreAppResponce"), feed);
    EXPECT_EQ(promo->moreAppImages().size(), 12u);
    for (int i = 0; i < 11; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(text("moregameName" + n), "Game " + n);
        EXPECT_EQ(text("moregamelinkget" + n), "https://example.org/" + n);
    }
    // The entry without a picture keeps no keys.
    EXPECT_EQ(text("moregameName11"), kAbsent);
    EXPECT_EQ(text("moregamelinkget11"), kAbsent);
    for (int i = 0; i < 11; ++i) {
        const std::string n = std::to_string(i);
        SCOPED_TRACE(n);
        EXPECT_EQ(text("ImagePathmoregameName" + n + ".jpg"),
                  writable() + "moregameName" + n + ".jpg");
        EXPECT_EQ(fileAt("moregameName" + n + ".jpg"), picture("m" + n));
        EXPECT_TRUE(flag("downloadCompletemoregameName" + n));
    }
    EXPECT_FALSE(fs::exists(dir() / "moregameName11.jpg"));
    EXPECT_EQ(text("ImagePathmoregameName11.jpg"), kAbsent);
    EXPECT_EQ(events("download").size(), 11u);
    EXPECT_TRUE(flag(keys::downloadmoreapps));
    EXPECT_TRUE(flag("internetoff"));
    EXPECT_EQ(promo->finishedDownloads(), 11);
    // The banner feed's keys are not the more-apps feed's business.
    EXPECT_FALSE(flag(keys::downloadBigBanner));
}

// A feed near the HTTP client's 1 MiB with 25,000 entries: the entries that have a picture are
// stored, and the feed's keys take three commits (the feed, the pictures queued, each answer
// after), not a sync of the disk for each of its 50,000 names and links.
TEST_F(PromotionTest, AHugeMoreAppsFeedStoresBoundedKeysInFewCommits) {
    ASSERT_TRUE(engine::store().open((dir() / "store.sqlite").string()));
    std::string feed = "<apps>";
    for (int i = 0; i < 25000; ++i) {
        const std::string n = std::to_string(i);
        feed += "<name>G" + n + "</name><link>l" + n + "</link>";
        if (i < 11) feed += "<image>" + pic("m" + n) + "</image>";
    }
    feed += "</apps>";
    ASSERT_LT(feed.size(), engine::http().limits().maxBytes);
    feeds_.set("", feed);
    const auto before = engine::store().commits();
    Promotion::get()->callforMoreApps();
    ASSERT_TRUE(testsupport::settleNet());

    EXPECT_EQ(text("moregameName10"), "G10");
    EXPECT_EQ(text("moregamelinkget10"), "l10");
    EXPECT_EQ(text("moregameName11"), kAbsent);
    EXPECT_EQ(text("moregamelinkget24999"), kAbsent);
    EXPECT_LE(events("store").size(), 100u);
    EXPECT_TRUE(flag("downloadCompletemoregameName10"));
    EXPECT_LE(engine::store().commits() - before, 2u + 11u);
    engine::store().close();
}

// A failed, empty or incomplete feed downloads nothing; only a feed that came stores its text.
TEST_F(PromotionTest, FeedsThatStopBeforeTheDownloads) {
    struct Case {
        const char* what;
        std::string feed;
        std::string server;
        bool stored;
    };
    const Case cases[] = {
        {"no landscape item", bannerFeed({pic("p0")}, {}, {"https://example.org/a"}),
         server_.url("/"), true},
        {"no link item", bannerFeed({pic("p0")}, {pic("l0")}, {}), server_.url("/"), true},
        {"empty body", "", server_.url("/"), false},
        {"404", fullBanner(), server_.url("/nothing/"), false},
        {"no server address", fullBanner(), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        relaunch();  // a new client too, as after a new start of the process
        Promotion::setServerAddress(c.server);
        feeds_.set(c.feed, "");
        Promotion::get()->callForLinks();
        ASSERT_TRUE(testsupport::settleNet());
        EXPECT_EQ(text("rulesloadBiggerBannerResponce"), c.stored ? c.feed : kAbsent);
        EXPECT_EQ(text("BiggBannerlinkget0"), kAbsent);
        EXPECT_EQ(events("download").size(), 0u);
        EXPECT_FALSE(flag("laodingImages"));
        engine::store().setString("rulesloadBiggerBannerResponce", kAbsent);
    }
}

// Picture addresses come from the feed: another scheme is not fetched, the others are.
TEST_F(PromotionTest, APictureAddressWithAnotherSchemeIsNotFetched) {
    feeds_.set(bannerFeed({pic("p0"), "file:///etc/passwd"}, {"ftp://127.0.0.1/l0.jpg", pic("l1")},
                          {"https://example.org/a"}),
               "");
    Promotion::get()->callForLinks();
    ASSERT_TRUE(testsupport::settleNet());
    const auto queued = events("download");
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0]["url"], pic("p0"));
    EXPECT_EQ(queued[1]["url"], pic("l1"));
    EXPECT_EQ(fileAt("gameName3.jpg"), picture("l1"));
    EXPECT_FALSE(fs::exists(dir() / "gameName1.jpg"));
    EXPECT_FALSE(fs::exists(dir() / "gameName2.jpg"));
    EXPECT_EQ(text("ImagePathgameName2.png"), kAbsent);
    EXPECT_EQ(text("BiggBannerlinkget0"), "https://example.org/a");
    EXPECT_EQ(text("BiggBannerlinkget1"), kAbsent);  // only one link item
}

// A failed picture marks its own feed for another try, and only itself as not complete; the
// counter counts every finished download of both feeds.
TEST_F(PromotionTest, ADownloadErrorMarksItsOwnFeedOnly) {
    engine::store().setString("rulesloadMoreAppResponce", "kept");
    engine::store().setBool(keys::downloadmoreapps, true);
    feeds_.set(bannerFeed({pic("p0"), pic("p1")}, {server_.url("/missing.jpg"), pic("l1")},
                          {"https://example.org/a", "https://example.org/b"}),
               "");
    Promotion* promo = Promotion::get();
    promo->callForLinks();
    ASSERT_TRUE(testsupport::settleNet());

    EXPECT_EQ(promo->finishedDownloads(), 4);
    EXPECT_TRUE(flag("downloadComplete1gameName0"));
    EXPECT_FALSE(flag("downloadComplete1gameName1", true));
    EXPECT_TRUE(flag("downloadComplete1gameName2"));
    EXPECT_TRUE(flag("downloadComplete1gameName3"));
    EXPECT_FALSE(fs::exists(dir() / "gameName1.jpg"));
    EXPECT_EQ(text("rulesloadBiggerBannerResponce"), "NULL");
    // Pictures that arrived after the failure do not close the guard again: the feed is asked for
    // at the next chance.
    EXPECT_FALSE(flag(keys::downloadBigBanner, true));
    EXPECT_TRUE(flag("internetoff"));
    EXPECT_EQ(text("rulesloadMoreAppResponce"), "kept");
    EXPECT_TRUE(flag(keys::downloadmoreapps));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});

    // The next request goes out and a complete batch closes the guard.
    feeds_.set(fullBanner(), "");
    promo->callForLinks();
    ASSERT_TRUE(testsupport::settleNet());
    EXPECT_EQ(promo->finishedDownloads(), 8);
    EXPECT_TRUE(flag("downloadComplete1gameName1"));
    EXPECT_TRUE(flag(keys::downloadBigBanner));
    EXPECT_EQ(fileAt("gameName1.jpg"), picture("l0"));
}

// A download that is not a picture the game could show (a web page, a header claiming 65535 x
// 65535 pixels) is a download error: not marked complete, one log line naming the file and why,
// and the picture it would have replaced stays as it was.
TEST_F(PromotionTest, ADownloadThatIsNoPictureIsAnError) {
    { std::ofstream(dir() / "gameName0.jpg", std::ios::binary) << picture("earlier"); }
    feeds_.set(
        bannerFeed({server_.url("/page.jpg"), pic("p1")}, {server_.url("/huge.jpg"), pic("l1")},
                   {"https://example.org/a", "https://example.org/b"}),
        "");
    Promotion::get()->callForLinks();
    ASSERT_TRUE(testsupport::settleNet());

    EXPECT_EQ(fileAt("gameName0.jpg"), picture("earlier"));
    EXPECT_FALSE(fs::exists(dir() / "gameName1.jpg"));
    EXPECT_FALSE(flag("downloadComplete1gameName0", true));
    EXPECT_FALSE(flag("downloadComplete1gameName1", true));
    EXPECT_TRUE(flag("downloadComplete1gameName2"));
    EXPECT_TRUE(flag("downloadComplete1gameName3"));
    EXPECT_EQ(text("rulesloadBiggerBannerResponce"), "NULL");
    const auto done = events("download_done");
    ASSERT_EQ(done.size(), 4u);
    EXPECT_EQ(done[0]["ok"], false);
    EXPECT_EQ(done[1]["ok"], false);
    std::vector<std::string> lines;
    for (const auto& e : events("log")) lines.push_back(e["msg"]);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("gameName0.jpg"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("not a PNG or JPEG picture"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("gameName1.jpg"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("65535 x 65535"), std::string::npos) << lines[1];
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// No request while a feed's guard is true, from the client or from the title screen.
TEST_F(PromotionTest, TheGuardFlagsHoldTheRequests) {
    struct Case {
        const char* what;
        const char* guard;
        bool value;
        void (*call)();
        // The address the call must request, or empty when the guard has to hold it back.
        std::string url;
    };
    // Each way of starting a request is tried with its guard closed and open. For the title
    // screen, creating the scene is enough to send the request; the scene is never run.
    const Case cases[] = {
        {"banner", keys::downloadBigBanner, true, [] { Promotion::get()->callForLinks(); }, ""},
        {"banner", keys::downloadBigBanner, false, [] { Promotion::get()->callForLinks(); },
         server_.url("/PromoApps/FullScreenAds.xml")},
        {"more apps", keys::downloadmoreapps, true, [] { Promotion::get()->callforMoreApps(); },
         ""},
        {"more apps", keys::downloadmoreapps, false, [] { Promotion::get()->callforMoreApps(); },
         server_.url("/more.xml")},
        {"title screen", keys::downloadmoreapps, true, [] { MainMenu::createScene(); }, ""},
        {"title screen", keys::downloadmoreapps, false, [] { MainMenu::createScene(); },
         server_.url("/more.xml")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.value ? " guarded" : " open"));
        // The store is kept from one case to the next, so both flags are written again before the
        // call.
        engine::store().setBool(keys::dDone, false);
        engine::store().setBool(c.guard, c.value);
        // The trace also keeps growing across the cases. Remembering its length here limits the
        // count to requests made by this call.
        const std::size_t from = mark();
        c.call();
        // Read before settling, because the request is recorded during the call itself and not
        // when its answer comes.
        const auto sent = eventsFrom(from, "http");
        if (c.url.empty()) {
            EXPECT_EQ(sent.size(), 0u);
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0]["url"], c.url);
        }
        // Lets an open case's request finish, so that its answer cannot arrive during the next
        // case. Both feeds are empty in this test, so no pictures follow.
        ASSERT_TRUE(testsupport::settleNet());
    }
}

// The default configuration has no more-apps feed: the request fails at once and changes nothing.
TEST_F(PromotionTest, WithoutAMoreAppsAddressNothingChanges) {
    Promotion::setMoreAppsAddress("");
    Promotion::get()->callforMoreApps();
    ASSERT_TRUE(testsupport::settleNet());
    const auto done = events("http_done");
    // Even without an address the request is reported as done, with ok false, so code waiting for
    // an end still gets one.
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0]["ok"], false);
    EXPECT_EQ(text("rulesloadMoreAppResponce"), kAbsent);
    EXPECT_EQ(events("download").size(), 0u);
}

// The game goes down while pictures are still coming: no hang, no answer to a client of the old
// run, no partial file.
TEST_F(PromotionTest, ShuttingDownWithADownloadInFlight) {
    feeds_.set(bannerFeed({server_.url("/trickle.jpg")}, {server_.url("/trickle.jpg")},
                          {"https://example.org/a"}),
               "");
    Promotion* promo = Promotion::get();
    promo->callForLinks();
    // The feed arrives and its downloads are queued.
    for (int i = 0; i < 300 && events("download").size() < 2; ++i) {
        frames(1);
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(events("download").size(), 2u);
    const auto start = std::chrono::steady_clock::now();
    relaunch();  // the client goes with its engine; the relaunched game has a new one
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    frames(3);
    // No answer of the old downloads reaches the new client, nor the old one, which is gone (the
    // sanitizer build would see that).
    EXPECT_EQ(Promotion::get()->finishedDownloads(), 0);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(dir() / "gameName0.jpg"));
}

}  // namespace
