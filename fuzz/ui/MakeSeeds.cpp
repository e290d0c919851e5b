// Writes the UI fuzzers' corpora into the two folders named on the command line: the
// app's interface files, one more with constraints, actions and outlet collections, and
// user defaults files written by the kit itself.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/ui/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

// The constraint items refer to the ids "title" and "ok" given in the subviews, so an id and the
// constraints that name it must change together. Two subviews of different classes share the
// outlet collection "buttons", which gives that collection more than one member.
const char* const kConstrained = R"({"objects": [{"class": "View", "frame": [0, 0, 320, 200], "subviews": [
   {"class": "Label", "id": "title", "outlet": "titleLabel", "text": "Title", "font": ["Montserrat-Bold", 17],
    "textColor": "#FFFFFF", "textAlignment": "center", "translatesAutoresizingMaskIntoConstraints": false},
   {"class": "Button", "id": "ok", "title": "OK", "action": "close:", "outletCollection": "buttons",
    "backgroundColor": [0.1, 0.2, 0.3, 1], "cornerRadius": 4},
   {"class": "ImageView", "image": "none", "outletCollection": "buttons", "autoresizingMask": 18}],
  "constraints": [{"item": "title", "attr": "top", "toItem": "self", "constant": 12},
                  {"item": "title", "attr": "centerX", "toItem": "self"},
                  {"item": "ok", "attr": "width", "toItem": "title", "multiplier": 0.5}]}]})";

}  // namespace

// Returns 2 for a wrong argument count, 1 when values.json does not exist at the end, and 0
// otherwise.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_ui_seeds <interface corpus folder> <defaults corpus folder>\n");
        return 2;
    }
    const fs::path interfaces = argv[1], defaults = argv[2];
    // With this argument the file system calls report failure without throwing. Nothing reads it
    // afterwards: an interface folder that cannot be opened gives an end iterator, and the loop
    // copies nothing.
    std::error_code error;
    fs::create_directories(interfaces, error);
    fs::create_directories(defaults, error);
    for (const auto& entry : fs::directory_iterator(GAME_INTERFACE_DIR, error))
        if (entry.path().extension() == ".json")
            fs::copy_file(entry.path(), interfaces / entry.path().filename(), fs::copy_options::overwrite_existing,
                          error);
    // Written after the copies, so it replaces a copied file of the same name.
    if (FILE* out = std::fopen((interfaces / "constrained.json").c_str(), "wb")) {
        std::fputs(kConstrained, out);
        std::fclose(out);
    }

    // One shared store writes three files in turn. The order path, reset, values matters: the
    // reset drops what the store held before the values for the newly named file go in.
    ui::UserDefaults& store = ui::UserDefaults::standard();
    store.setStorePath((defaults / "values.json").string());
    store.reset();
    store.set("count", int64_t(42));
    store.set("scale", 1.5);
    store.set("sound", true);
    store.set("nickname", std::string("Player_One"));
    store.set("levels", std::vector<int64_t>{1, 2, 3});
    store.set("servers", std::vector<std::string>{"one", "two"});
    store.setJSON("nested", R"({"a": [1, {"b": null}], "c": "3 apples"})");
    store.setStorePath((defaults / "empty.json").string());
    store.reset();
    store.setStorePath((defaults / "text.json").string());
    store.reset();
    store.set("number as text", std::string("17 and more"));
    store.set("yes", std::string("Yes"));
    return fs::exists(defaults / "values.json") ? 0 : 1;
}
