#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/ui/Codable.h"
#include "platform/ui/Cp1251.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/UserDefaults.h"
#include "tools/uiharness/UiHarness.h"

using namespace ui;

TEST(Notifications, ObserversRunSynchronouslyInOrderWithUserInfo)
{
    NotificationCenter c;
    std::vector<std::string> seen;
    int sender = 0, other = 0;
    c.addObserver("casePrize", nullptr, [&](const Notification& n) {
        const int* id = n.get<int>("id");
        seen.push_back("any:" + std::to_string(id ? *id : -1));
    });
    auto t = c.addObserver("casePrize", &sender, [&](const Notification&) { seen.push_back("sender"); });
    c.post("casePrize", &other, {{"id", 7}});
    c.post("casePrize", &sender, {{"id", std::string("x")}});
    c.removeObserver(t);
    c.post("casePrize", &sender);
    EXPECT_EQ(seen, (std::vector<std::string>{"any:7", "any:-1", "sender", "any:-1"}));
}

TEST(Notifications, AnObserverRemovedDuringAPostIsNotCalled)
{
    NotificationCenter c;
    int owner = 0, second = 0;
    c.addObserver("n", nullptr, [&](const Notification&) { c.removeObservers(&owner); });
    c.addObserver("n", nullptr, [&](const Notification&) { ++second; }, &owner);
    c.post("n");
    EXPECT_EQ(second, 0);
    EXPECT_EQ(c.observerCount("n"), 1u);
}

// An owner kept in a static made before the default centre's first use (a screen the app
// holds) is torn down at exit after the centre would be: it still takes its observers off
// and posts. Run in a fresh process of this program ("threadsafe" style re-runs it for this
// test alone), so the centre is first used here whatever ran before.
struct ExitTimeOwner {
    ~ExitTimeOwner()
    {
        NotificationCenter& c = NotificationCenter::defaultCenter();
        c.removeObservers(this);
        c.post("ownerGone", this);
    }
};

int UseTheDefaultCentreUntilExit()
{
    static ExitTimeOwner owner;
    NotificationCenter::defaultCenter().addObserver("ownerGone", nullptr, [](const Notification&) {}, &owner);
    return NotificationCenter::defaultCenter().observerCount("ownerGone") == 1 ? 0 : 2;
}

TEST(Notifications, TheDefaultCentreOutlivesWhatStaticsTearDownAtExit)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(UseTheDefaultCentreUntilExit()), testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(Defaults, ValuesPersistToTheFileAndConvertLikeThePlatform)
{
    uiharness::UiHarness h;
    auto& d = UserDefaults::standard();
    d.set("IsToShowConnectSocialNetworks", "1");
    d.set("ConnectSocailButton", std::vector<int64_t>{0, 1});
    d.set("fps", 60);
    d.set("vol", 0.5);
    EXPECT_EQ(d.integer("IsToShowConnectSocialNetworks"), 1);
    EXPECT_EQ(d.string("fps"), "60");
    EXPECT_TRUE(d.boolValue("IsToShowConnectSocialNetworks"));
    EXPECT_EQ(d.integerArray("ConnectSocailButton"), (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(d.stringArray("ConnectSocailButton"), std::nullopt);
    EXPECT_EQ(d.integer("missing"), 0);
    EXPECT_EQ(d.string("missing"), std::nullopt);
    // A fresh load of the same file sees the same values.
    std::string path = d.storePath();
    d.setStorePath(path);
    EXPECT_EQ(d.doubleValue("vol"), 0.5);
    d.removeObject("vol");
    d.setStorePath(path);
    EXPECT_FALSE(d.hasKey("vol"));
}

TEST(Defaults, NumbersBeyondTheIntegersRangeSaturate)
{
    uiharness::UiHarness h;
    std::string path = h.dataDirectory() + "/big.json";
    std::ofstream(path) << R"({"big":1e30,"small":-1e30,"whole":1e3})";
    auto& d = UserDefaults::standard();
    d.setStorePath(path);
    EXPECT_EQ(d.integer("big"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(d.integer("small"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(d.integer("whole"), 1000);
}

TEST(Defaults, ACorruptFileIsSetAsideAndDefaultsStartEmpty)
{
    uiharness::UiHarness h;
    std::string path = h.dataDirectory() + "/bad.json";
    std::ofstream(path) << "{not json";
    UserDefaults::standard().setStorePath(path);
    EXPECT_TRUE(UserDefaults::standard().keys().empty());
    EXPECT_TRUE(std::filesystem::exists(path + ".bad"));
}

// The store never writes what its next load would refuse, nor keeps a change it could not
// write: a next start reads exactly what the store held.
TEST(Defaults, AChangeThatCannotBeWrittenIsNotMade)
{
    uiharness::UiHarness h;
    auto& d = UserDefaults::standard();
    const std::string path = d.storePath();
    d.set("nickname", "Ivan_Petrov");
    // Date records that together would pass the bound a load takes (16 MiB).
    const std::string date(12 << 20, '7');
    d.set("files/a.bin", date);
    d.set("files/b.bin", std::string(6 << 20, '8'));
    EXPECT_FALSE(d.hasKey("files/b.bin")) << "a change past the bound was made";
    d.setStorePath(path);  // the next start
    EXPECT_EQ(d.string("nickname"), "Ivan_Petrov");
    EXPECT_EQ(d.string("files/a.bin"), date);
    EXPECT_FALSE(std::filesystem::exists(path + ".bad"));
    // Removing keys makes room again.
    d.removeObject("files/a.bin");
    d.set("files/new.bin", "8");
    // A store whose file cannot be replaced keeps what it had, and says so.
    std::filesystem::create_directory(path + ".tmp");
    EXPECT_FALSE(d.setJSON("nickname", "\"Petr_Ivanov\""));
    EXPECT_EQ(d.string("nickname"), "Ivan_Petrov");
    std::filesystem::remove(path + ".tmp");
    d.setStorePath(path);
    EXPECT_EQ(d.string("nickname"), "Ivan_Petrov");
    EXPECT_EQ(d.string("files/new.bin"), "8");
}

TEST(Codable, DecodingIsStrictAboutKindsAndPresence)
{
    auto o = codable::Object::parse(R"({"t":1,"w":5.0,"s":"Вася","f":2.5,"b":true,"n":null,"a":[1,2],"o":{"x":3}})");
    int32_t t = 0, w = 0;
    o.get("t", t);
    o.get("w", w);
    EXPECT_EQ(t, 1);
    EXPECT_EQ(w, 5);
    std::optional<int32_t> n, absent;
    o.get("n", n);
    o.get("zz", absent);
    EXPECT_FALSE(n);
    EXPECT_FALSE(absent);
    EXPECT_EQ(o.object("o").keys(), (std::vector<std::string>{"x"}));
    struct Case {
        const char* key;
        const char* what;
    };
    auto throwsInt = [&](const char* key) {
        int32_t v;
        EXPECT_THROW(o.get(key, v), codable::DecodingError) << key;
    };
    throwsInt("f");   // 2.5 is not an integer
    throwsInt("s");   // a string is not a number
    throwsInt("b");   // nor is a boolean
    throwsInt("n");   // null for a required value
    throwsInt("zz");  // absent
    bool b;
    EXPECT_THROW(o.get("t", b), codable::DecodingError) << "1 is not a boolean";
    std::string s;
    EXPECT_THROW(o.get("t", s), codable::DecodingError) << "1 is not a string";
    std::optional<std::string> os;
    EXPECT_THROW(o.get("t", os), codable::DecodingError) << "present with the wrong kind";
    EXPECT_THROW(codable::Object::parse("[1]"), codable::DecodingError);
    EXPECT_THROW(codable::Object::parse("{\"a\":"), codable::DecodingError);
    EXPECT_FALSE(codable::Object::tryParse("nope"));
    auto big = codable::Object::parse(R"({"v":3000000000})");
    int32_t v32;
    int64_t v64;
    EXPECT_THROW(big.get("v", v32), codable::DecodingError);
    big.get("v", v64);
    EXPECT_EQ(v64, 3000000000LL);
}

TEST(Codable, EncodingIsCompactInKeyOrder)
{
    codable::Writer w;
    w.set("t", 1).set("s", "Ник").set("d", 2.0).set("f", 0.5).setIfPresent("x", std::optional<int>{});
    EXPECT_EQ(w.str(), R"({"t":1,"s":"Ник","d":2,"f":0.5})");
}

TEST(Cp1251, RoundTripsRussianAndRefusesWhatItCannotHold)
{
    std::string ru = "Привет, Ёжик! №5";
    auto enc = cp1251::fromUtf8(ru);
    ASSERT_TRUE(enc);
    EXPECT_EQ(enc->size(), 16u);
    EXPECT_EQ((unsigned char)(*enc)[0], 0xCF);
    EXPECT_EQ(cp1251::toUtf8(*enc), ru);
    EXPECT_TRUE(cp1251::canEncode("abc"));
    EXPECT_FALSE(cp1251::canEncode("emoji 😀"));
    EXPECT_FALSE(cp1251::canEncode("日本"));
    EXPECT_FALSE(cp1251::canEncode(std::string("\xff\xfe", 2))) << "invalid UTF-8";
    EXPECT_FALSE(cp1251::toUtf8(std::string("\x98", 1))) << "the one undefined byte";
}
