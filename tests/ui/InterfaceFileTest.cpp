/*
 * JSON interface descriptions are turned into view trees, and the tests check both the built
 * result and which inputs are refused. Loading hands named views to an OutletTarget, and later
 * control events reach that same target as action strings; constraints take effect when layout
 * runs. An unknown class costs just its own entry, while a value of the wrong JSON kind or broken
 * text gives an empty list for the whole input.
 */
#include <gtest/gtest.h>

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

using namespace ui;

namespace {
// Stands in for a screen: keeps the outlets it is given and logs action strings.
struct Owner : OutletTarget {
    std::shared_ptr<View> panel;
    std::vector<std::shared_ptr<View>> icons;
    std::vector<std::string> actions;
    // A single outlet arrives as a list too, so panel takes its first element, which must exist,
    // while icons keeps the whole list. The result tells whether the name was known.
    bool setOutlet(const std::string& n, const std::vector<std::shared_ptr<View>>& v) override
    {
        if (n == "panel")
            panel = v.front();
        else if (n == "icons")
            icons = v;
        else
            return false;
        return true;
    }
    bool performAction(const std::string& sel, Control&) override
    {
        actions.push_back(sel);
        return true;
    }
};
}  // namespace

TEST(InterfaceFile, BuildsViewsOutletsActionsAndConstraints)
{
    // Constraints refer to views by "id", the checks below find them by "name", and outlets use
    // keys of their own. The NoSuchClass entry sits among sound siblings to show that they still
    // load.
    const char* text = R"({"objects":[{"class":"View","frame":[0,0,200,100],"outlet":"panel","subviews":[
        {"class":"ImageView","id":"a","outletCollection":"icons","image":"x"},
        {"class":"ImageView","id":"b","outletCollection":"icons","tag":2},
        {"class":"Label","text":"Отмена","font":["Montserrat-Bold",15],"textColor":"#FFBA08","name":"cancelLabel"},
        {"class":"Button","title":"OK","action":"close:","name":"ok","frame":[0,0,50,20]},
        {"class":"TextField","text":"Введите текст","font":["Montserrat-Regular",13],"textColor":"#FFFFFF",
         "textAlignment":"center","name":"field"},
        {"class":"NoSuchClass"}],
      "constraints":[{"item":"a","attr":"left","toItem":"self","constant":10},
                     {"item":"a","attr":"top","toItem":"self"},
                     {"item":"a","attr":"width","constant":20},{"item":"a","attr":"height","constant":20},
                     {"item":"b","attr":"left","toItem":"a","toAttr":"right","constant":5},
                     {"item":"b","attr":"top","toItem":"a"},
                     {"item":"b","attr":"width","toItem":"a"},{"item":"b","attr":"height","toItem":"a"}]}]})";
    Owner owner;
    auto objects = InterfaceFile::loadFromText(text, &owner);
    // The sizes are asserted first because objects[0] and icons[1] are indexed further down.
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_EQ(owner.icons.size(), 2u);
    EXPECT_EQ(owner.panel, objects[0]);
    auto* label = dynamic_cast<Label*>(objects[0]->viewWithName("cancelLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Отмена");
    // The color's hex pairs read FF = 255, BA = 186 and 08 = 8.
    EXPECT_EQ(label->textColor(), Color::rgb(255, 186, 8));
    EXPECT_EQ(label->font().name, "Montserrat-Bold");
    auto* field = dynamic_cast<TextField*>(objects[0]->viewWithName("field"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "Введите текст");
    EXPECT_EQ(field->font().name, "Montserrat-Regular");
    EXPECT_EQ(field->font().size, 13);
    EXPECT_EQ(field->textColor(), Color::white());
    EXPECT_EQ(field->textAlignment(), TextAlignment::Center);
    // Frames of constrained views are known after layout, so it is run before they are read.
    objects[0]->layoutIfNeeded();
    // Icon a starts at 10 and is 20 wide, so its right edge is 30; b adds 5 to reach 35 and takes
    // its top, width and height from a.
    EXPECT_EQ(owner.icons[1]->frame(), Rect(35, 0, 20, 20));
    auto* ok = dynamic_cast<Button*>(objects[0]->viewWithName("ok"));
    // Sends the event directly, with no window or touch. The action string reaches the owner
    // unchanged, colon included.
    ok->sendActions(kTouchUpInside);
    EXPECT_EQ(owner.actions, (std::vector<std::string>{"close:"}));
}

TEST(InterfaceFile, RefusesClassesThatCannotComeFromFilesAndBadFiles)
{
    // The class is registered, but its factory returns no view. That entry is dropped and the
    // plain View beside it remains, hence one object.
    InterfaceFile::registerClass("CodeOnly", [] { return std::shared_ptr<View>(); });
    auto objects = InterfaceFile::loadFromText(R"({"objects":[{"class":"CodeOnly"},{"class":"View"}]})", nullptr);
    EXPECT_EQ(objects.size(), 1u);
    // Valid JSON with an array at the top and text that is not JSON at all both give an empty
    // list, as do the two names loaded below.
    EXPECT_TRUE(InterfaceFile::loadFromText("[]", nullptr).empty());
    EXPECT_TRUE(InterfaceFile::loadFromText("{", nullptr).empty());
    EXPECT_TRUE(InterfaceFile::load("../../etc/passwd").empty());
    EXPECT_TRUE(InterfaceFile::load("NoSuchInterfaceFile").empty());
}

TEST(InterfaceFile, ValuesOfTheWrongKindRefuseTheFile)
{
    // Each once threw out of the reader (a JSON type error) and ended the process.
    const std::string constrained = R"({"objects":[{"class":"View","subviews":[{"class":"Label","id":"t"}],
                                        "constraints":[{"item":"t","attr":"top","toItem":"self")";
    // The wrong kinds in turn are an array for a class, a string for a multiplier, a number for a
    // relation and a number for an attribute. The shared prefix stops inside a constraint, so each
    // suffix adds its bad member and closes the brackets.
    for (const std::string& text : std::vector<std::string>{R"({"objects":[{"class":["View"]}]})",
                                    constrained + R"(,"multiplier":"x"}]}]})",
                                    constrained + R"(,"relation":5}]}]})",
                                    R"({"objects":[{"class":"View","subviews":[{"class":"Label","id":"t"}],
                                        "constraints":[{"item":"t","attr":7,"toItem":"self"}]}]})"})
        EXPECT_TRUE(InterfaceFile::loadFromText(text, nullptr).empty()) << text;
    // Closing the same prefix with no bad member loads one object, so the refusals above come from
    // the added values and not from the prefix.
    EXPECT_EQ(InterfaceFile::loadFromText(constrained + "}]}]}", nullptr).size(), 1u) << "the same file, sound";
}
