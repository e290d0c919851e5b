// The captcha on the screen harness, its picture served by the local web API on loopback.

#include "app/account/CaptchaViewController.h"
#include "app/launcher/API.h"
#include "app/launcher/LauncherLog.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NotificationCenter.h"
#include "tools/screenharness/ScreenHarness.h"
#include "tools/webapi/LocalWebApi.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb/stb_image_write.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using GUIID = GUIManager::GUIID;

namespace {

// Drives the captcha screen from opening to close and checks its picture, its error label and what
// it posts. Each test writes picture files into a scratch directory, which a local web server
// hands out, then routes an opening message with the picture's address to the screen harness. The
// fixture's open helper runs the fetch to its end before a test looks at the views. Requests
// recorded by the server and posts recorded by the harness show what the screen did. Screens are
// closed by routing a message with "c" set.
void AppendBytes(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), (size_t)size);
}

// A captcha-like picture: light ground, dark diagonal strokes.
std::vector<uint8_t> CaptchaPixels(int w, int h)
{
    std::vector<uint8_t> px((size_t)w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Strokes repeat every 21 pixels and are 7 wide, shifting two pixels left on each row
            // down; the first 5 columns of every 23 stay light and break them up. At y 0, x 5 is
            // ink (5 / 7 = 0, 5 % 23 = 5), while x 7 is ground (7 / 7 = 1).
            const bool ink = ((x + 2 * y) / 7) % 3 == 0 && x % 23 > 4;
            uint8_t* p = &px[((size_t)y * w + x) * 4];
            p[0] = ink ? 30 : 225;
            p[1] = ink ? 40 : 220;
            p[2] = ink ? 90 : 205;
            p[3] = 255;
        }
    return px;
}

std::string Png(int w, int h)
{
    std::string out;
    const auto px = CaptchaPixels(w, h);
    // The last argument is the row stride in bytes, four per pixel with no padding.
    stbi_write_png_to_func(AppendBytes, &out, w, h, 4, px.data(), w * 4);
    return out;
}

std::string Jpeg(int w, int h)
{
    std::string out;
    const auto px = CaptchaPixels(w, h);
    // Quality 90. JPEG has no alpha, so the fourth channel is ignored.
    stbi_write_jpg_to_func(AppendBytes, &out, w, h, 4, px.data(), 90);
    return out;
}

class CaptchaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side out of each other's directory;
        // anything left there under the same id is cleared first.
        dir_ = fs::path(::testing::TempDir()) / ("captcha-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        launcher::SetLauncherLogSink([](const std::string&) {});
        web_ = std::make_unique<LocalWebApi>(dir_.string());
        // A failed start leaves SetUp here with h_ still null. TearDown runs all the same, and
        // resetting a null pointer does nothing.
        ASSERT_TRUE(web_->start());
        launcher::NetworkUtil::session();  // the web library starts on this thread
        RegisterCaptchaScreen();
        h_ = std::make_unique<uiharness::ScreenHarness>();
    }
    void TearDown() override
    {
        // The order matters: the screens go first, then running fetches are waited out, and only
        // then do the server and its directory disappear from under them.
        h_.reset();
        launcher::NetworkUtil::waitUntilIdle();
        // The screen registry outlives the fixture, so the registration made in SetUp is replaced
        // by an empty one.
        GUIManager::registerScreen("CaptchaViewController", {});
        web_.reset();
        launcher::SetLauncherLogSink({});
        fs::remove_all(dir_);
    }
    void serve(const std::string& name, const std::string& bytes)
    {
        // The temporary stream closes at the end of the statement, so the whole file is on disk
        // before a test opens the screen.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::string url(const std::string& name) const { return web_->baseUrl() + name; }
    // The server opens the captcha; the picture's fetch is let finish and its result shown.
    CaptchaViewController* open(const std::string& opening)
    {
        // Time is advanced once before the wait and once after it, the second time so that the
        // finished fetch can reach the views. Callers must drop the returned pointer once they
        // close the screen.
        h_->route(GUIID::DIALOG_NEW_CAPTCHA, opening);
        h_->advance(0.1);
        launcher::NetworkUtil::waitUntilIdle();
        h_->advance(0.1);
        return h_->screenAs<CaptchaViewController>(GUIID::DIALOG_NEW_CAPTCHA);
    }
    CaptchaViewController* openWith(const std::string& address)
    {
        // Building the message through the JSON library escapes quotes and backslashes in the
        // address.
        return open(nlohmann::json({{"o", 1}, {"u", address}}).dump());
    }
    // The views are reached through weak handles that are dereferenced unchecked, so the screen
    // must still be open.
    static ui::ImageRef picture(CaptchaViewController* s) { return s->imageView.lock()->image(); }
    static bool errorShown(CaptchaViewController* s) { return !s->errorLabel.lock()->isHidden(); }
    size_t requestsFor(const std::string& path) const
    {
        // Paths must match exactly, leading slash included: a file served as "captcha.png" is
        // counted as "/captcha.png". The record is not cleared between cases, so a case expecting
        // one request needs a file name of its own.
        size_t n = 0;
        for (const auto& r : web_->requests())
            n += r.path == path;
        return n;
    }

    fs::path dir_;
    std::unique_ptr<LocalWebApi> web_;
    std::unique_ptr<uiharness::ScreenHarness> h_;
};

TEST_F(CaptchaTest, PngAndJpegPicturesLoadWithTheUserAgentAndTheTypedTextIsPosted)
{
    struct Case {
        const char* file;
        std::string bytes;
    };
    const Case cases[] = {{"captcha.png", Png(200, 70)}, {"captcha.jpg", Jpeg(160, 60)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        serve(c.file, c.bytes);
        auto* s = openWith(url(c.file));
        ASSERT_NE(s, nullptr);
        ASSERT_NE(picture(s), nullptr);
        // Index 8 is the first letter of the extension: 'p' in "captcha.png", 'j' in
        // "captcha.jpg".
        EXPECT_EQ(picture(s)->pixelWidth(), c.file[8] == 'p' ? 200 : 160);
        EXPECT_FALSE(errorShown(s));
        ASSERT_EQ(requestsFor(std::string("/") + c.file), 1u);
        // Covers the requests of earlier cases too, as the record grows through the test.
        for (const auto& r : web_->requests())
            EXPECT_EQ(r.userAgent, "Dalvik/2.1.0");
        auto* field = s->textField.lock().get();
        EXPECT_EQ(field->placeholder(), "Введите текст из картинки");
        ASSERT_TRUE(field->attributedPlaceholder());
        EXPECT_EQ(field->attributedPlaceholder()->attributesAt(0).foregroundColor, (ui::Color{1, 1, 1, 0.6}));

        h_->clearPosts();
        ASSERT_TRUE(h_->tap(field));
        h_->typeText("x7 Жук");
        ASSERT_TRUE(h_->tap(s->doneButton.lock().get()));
        ASSERT_TRUE(h_->tap(s->doneButton.lock().get()));
        // Two answers with the same text; the screen stays open with the text in its field.
        ASSERT_EQ(h_->posts().size(), 2u);
        // Comparing parsed JSON leaves key order free; the post check in the bad-picture test
        // compares raw text and so fixes the order as well.
        for (const auto& p : h_->posts()) {
            EXPECT_EQ(p.guiId, 26);
            EXPECT_EQ(nlohmann::json::parse(p.json), nlohmann::json({{"t", 0}, {"s", "x7 Жук"}}));
        }
        EXPECT_EQ(h_->screen(GUIID::DIALOG_NEW_CAPTCHA), s);
        EXPECT_EQ(field->text(), "x7 Жук");
        // Data messages change nothing; the server's close removes it.
        h_->route(GUIID::DIALOG_NEW_CAPTCHA, R"({"t":1,"u":"http://127.0.0.1:1/other.png"})");
        EXPECT_EQ(h_->screen(GUIID::DIALOG_NEW_CAPTCHA), s);
        h_->route(GUIID::DIALOG_NEW_CAPTCHA, R"({"c":1})");
        h_->settle();
        EXPECT_EQ(h_->screen(GUIID::DIALOG_NEW_CAPTCHA), nullptr);
    }
}

TEST_F(CaptchaTest, ABadPictureShowsTheErrorAndLeavesThePictureEmpty)
{
    std::string truncated = Png(120, 40);
    // Half the file keeps the PNG signature and header but loses the end of the data, so it starts
    // out as a valid picture.
    truncated.resize(truncated.size() / 2);
    std::string gif = "GIF89a";
    // The count-and-character overload keeps the zero bytes, giving 46 bytes that begin with a GIF
    // signature.
    gif.append(40, '\0');
    struct Case {
        const char* file;
        std::string bytes;
        int status;  // 0: served as is
    };
    const Case cases[] = {
        {"notfound.png", "", 404},                          // an error page that is no picture
        {"text.png", "<html>no picture</html>", 0},         // not a picture
        {"cut.png", truncated, 0},                          // broken off inside the pixels
        {"anim.gif", gif, 0},                               // a format the screen does not take
        {"huge.png", Png(3000, 8), 0},                      // over the side limit
        {"big.png", std::string(3u << 20, 'x'), 0},         // over the byte limit
        {"empty.png", "", 0},                               // nothing at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        serve(c.file, c.bytes);
        if (c.status)
            web_->answerWithStatus(c.file, c.status);
        auto* s = openWith(url(c.file));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(requestsFor(std::string("/") + c.file), 1u);
        EXPECT_EQ(picture(s), nullptr);
        // Converted to std::string so that the characters are compared, not the pointers.
        EXPECT_EQ(errorShown(s), std::string(c.file) != "empty.png") << "an empty answer leaves the screen quiet";
        // The player can still answer.
        h_->clearPosts();
        ASSERT_TRUE(h_->tap(s->doneButton.lock().get()));
        ASSERT_EQ(h_->posts().size(), 1u);
        EXPECT_EQ(h_->posts()[0].json, R"({"t":0,"s":""})");
        // Closing here gives the next case a newly opened screen, with no picture or error carried
        // over.
        h_->route(GUIID::DIALOG_NEW_CAPTCHA, R"({"c":1})");
        h_->settle();
    }
}

TEST_F(CaptchaTest, OnlyHttpAddressesAreFetched)
{
    // The file does exist, so the refused addresses that name it cannot fail merely because it is
    // missing.
    serve("captcha.png", Png(100, 40));
    const std::string port = std::to_string(web_->port());
    const std::string refused[] = {
        "file:///etc/passwd",
        "ftp://127.0.0.1:" + port + "/captcha.png",
        "gopher://127.0.0.1:" + port + "/captcha.png",
        "http://",
        "http:///captcha.png",
        "http://127.0.0.1:" + port + "/capt cha.png",
        "",
        "http://127.0.0.1:" + port + "/" + std::string(3000, 'a'),
    };
    for (const auto& address : refused) {
        // Cuts the trace of the address with 3000 letters; shorter ones, even the empty one, pass
        // through whole.
        SCOPED_TRACE(address.substr(0, 60));
        auto* s = openWith(address);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(picture(s), nullptr);
        EXPECT_TRUE(errorShown(s));
        h_->route(GUIID::DIALOG_NEW_CAPTCHA, R"({"c":1})");
        h_->settle();
    }
    // Without a "u" at all the screen still opens, without a picture.
    auto* s = open(R"({"o":1})");
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->image);
    EXPECT_TRUE(errorShown(s));
    // Must come before the upper-case address below, which does reach the server. Up to here
    // nothing may have been requested.
    EXPECT_TRUE(web_->requests().empty());
    // Upper-case schemes are addresses too.
    h_->route(GUIID::DIALOG_NEW_CAPTCHA, R"({"c":1})");
    h_->settle();
    s = openWith("HTTP://127.0.0.1:" + port + "/captcha.png");
    ASSERT_NE(s, nullptr);
    EXPECT_NE(picture(s), nullptr);
}

TEST_F(CaptchaTest, TheFieldRefusesWhatTheServerCannotReadAndReturnOnlyClosesTheKeyboard)
{
    serve("captcha.png", Png(100, 40));
    auto* s = openWith(url("captcha.png"));
    ASSERT_NE(s, nullptr);
    auto* field = s->textField.lock().get();
    ASSERT_TRUE(h_->tap(field));
    struct Case {
        const char* typed;
        bool accepted;
    };
    // One bad character refuses the whole piece of text, not just itself: "x€y" leaves the field
    // at "q", while "12 34" makes it "q12 34".
    const Case cases[] = {
        {"$", false}, {"ab$", false}, {"€", false}, {"x€y", false}, {"😀", false}, {"中", false},
        {"abc", true}, {"ЖЁж", true}, {"12 34", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        field->setText("q");
        h_->typeText(c.typed);
        EXPECT_EQ(field->text(), c.accepted ? std::string("q") + c.typed : "q");
        EXPECT_TRUE(CaptchaViewController::isAcceptableInput(c.typed) == c.accepted);
    }
    // Works on what the last case left, "q12 34", so reordering the cases changes the expected
    // text.
    h_->deleteBackward();
    EXPECT_EQ(field->text(), "q12 3");
    h_->clearPosts();
    h_->pressReturn();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_TRUE(h_->posts().empty());
}

TEST_F(CaptchaTest, KeyboardMovesLiftThePictureToTheTopAndBringItBack)
{
    serve("captcha.png", Png(100, 40));
    auto* s = openWith(url("captcha.png"));
    ASSERT_NE(s, nullptr);
    auto& center = ui::NotificationCenter::defaultCenter();
    auto pic = s->imageView.lock();
    auto field = s->textField.lock();
    auto button = s->doneButton.lock();
    // Resting positions are taken before any keyboard notice. Lifting the picture to 0 moves it by
    // its own top, and the field and button must move by the same distance.
    const double top = pic->frame().y(), fieldY = field->center().y, buttonY = button->center().y;
    // With a top of 0 the lift would be zero and the checks below would prove nothing.
    ASSERT_GT(top, 0);
    center.post(CaptchaViewController::kKeyboardWillHide);  // a hide before any show moves nothing
    EXPECT_DOUBLE_EQ(pic->frame().y(), top);
    // A second round shows that the shift does not add up over repeated shows and hides.
    for (int round = 0; round < 2; ++round) {
        center.post(CaptchaViewController::kKeyboardWillShow);
        EXPECT_NEAR(pic->frame().y(), 0, 1e-9);
        EXPECT_NEAR(field->center().y, fieldY - top, 1e-9);
        EXPECT_NEAR(button->center().y, buttonY - top, 1e-9);
        center.post(CaptchaViewController::kKeyboardWillShow);  // already up: nothing moves
        EXPECT_NEAR(field->center().y, fieldY - top, 1e-9);
        center.post(CaptchaViewController::kKeyboardWillHide);
        EXPECT_NEAR(pic->frame().y(), top, 1e-9);
        EXPECT_NEAR(field->center().y, fieldY, 1e-9);
        EXPECT_NEAR(button->center().y, buttonY, 1e-9);
    }
    // Every appearance lays one more gradient under the done button's title.
    size_t gradients = 0;
    for (const auto& l : button->layer().sublayers())
        gradients += dynamic_cast<ui::GradientLayer*>(l.get()) != nullptr;
    // The screen has appeared once, hence one gradient; the keyboard rounds add none.
    EXPECT_EQ(gradients, 1u);
    // 0.031 × 390 = 12.09 points.
    EXPECT_NEAR(button->layer().cornerRadius(), 0.031 * 390, 1e-9);
    // The screen gone, its observers go with it.
    h_->route(GUIID::DIALOG_NEW_CAPTCHA, R"({"c":1})");
    h_->settle();
    // The notification center is shared by the whole process, so an observer left behind would
    // still be called in later tests. The views locked above are still held here and must not keep
    // the observers registered.
    EXPECT_EQ(center.observerCount(CaptchaViewController::kKeyboardWillShow), 0u);
}

TEST_F(CaptchaTest, TheCaptchaReadsWell)
{
    serve("captcha.png", Png(240, 90));
    ASSERT_NE(openWith(url("captcha.png")), nullptr);
    h_->advance(0.5);
    const auto result = h_->snapshot("captcha_screen");
    EXPECT_TRUE(result.ok) << result.message;
}

// The largest pictures the screen takes, as wide and as tall as its side limit: the screen
// keeps them inside its card in every window the fit check lays it out in.
TEST_F(CaptchaTest, TheLargestPicturesFitEveryWindow)
{
    const int side = CaptchaViewController::kCaptchaMaxSide;
    // One picture reaches the limit in width, the other in height, so each direction is tried
    // alone.
    for (auto [w, hgt] : {std::pair{side, 90}, std::pair{240, side}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(hgt));
        const std::string file = "largest" + std::to_string(w) + ".png";
        serve(file, Png(w, hgt));
        auto* s = openWith(url(file));
        ASSERT_NE(s, nullptr);
        h_->advance(0.5);
        // Without a loaded picture the fit report would judge an empty card.
        ASSERT_NE(picture(s), nullptr);
        EXPECT_EQ(h_->fitReport("longest_captcha"), "");
        h_->route(GUIID::DIALOG_NEW_CAPTCHA, R"({"c":1})");
        h_->settle();
    }
}

}  // namespace
