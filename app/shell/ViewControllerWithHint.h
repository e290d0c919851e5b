#pragma once
// The tutorial hint: a box over the game view showing one hint text the server sends
// as HTML, while touches go on to the game. Its layout comes from the interface file
// "ViewControllerWithHint". The HTML is read for text and colour only; nothing it
// names is fetched (HTMLText.h).

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/GUIManager.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layout.h"
#include "platform/ui/ViewController.h"

namespace ui {
class ImageView;
}

// The hint message: "s", the hint text in HTML.
struct ModelHintAS {
    // A hint is a few lines; its HTML is cut (with a log line) beyond this.
    static constexpr size_t kMaxHintBytes = 4096;
    std::string s;
    // None, with the error in *error, when the bytes hold no string "s".
    static std::optional<ModelHintAS> decode(const std::string& json, std::string* error = nullptr);
};

class ViewControllerWithHint : public ui::ViewController, public GUIInterface, public ui::OutletTarget {
public:
    explicit ViewControllerWithHint(const std::string& json);
    const char* className() const override { return "ViewControllerWithHint"; }

    ui::Font fontHint = ui::Font::system(17);
    std::optional<ModelHintAS> model;
    std::weak_ptr<ui::ImageView> instructoroImage;
    ui::ConstraintRef widthOfHint;
    // The box's right edge stays left of the game's menu button, whose place follows the
    // window's height.
    ui::ConstraintRef clearOfMenuButton;
    std::shared_ptr<ui::Label> hintLabel;
    // How many hint texts were read from HTML: once per new text, not per layout pass.
    size_t hintReads = 0;

    void receiveJSON(const std::string& json) override;
    virtual void showHint(const std::string& text);
    virtual void dismissHint();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

private:
    void recolourRun(ui::AttributedString& text, size_t runIndex);
    // The last hint text read and what it gave, recoloured.
    std::optional<std::string> readHTML_;
    ui::AttributedString readHint_;
};
