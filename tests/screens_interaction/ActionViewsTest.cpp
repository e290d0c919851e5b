// The action views' layouts: each kind loads from its interface file with its outlets
// copied into the base's fields, and the base fills captions and icons for a start view
// or a page.

#include <gtest/gtest.h>

#include "app/screens/interaction/Action.h"
#include "tests/screens_interaction/InteractionTestSupport.h"

using namespace ui;

// Loads the eight-circle and six-circle layouts, then builds an Action6 in code for contrast. The
// eight-circle part checks the base's optional collections directly, while the six-circle part
// also goes through the actionBorders() accessor.
TEST(ActionPanels, LoadingFillsTheBaseSlotsFromTheFile)
{
    InteractionHarness t;
    auto objects8 = InterfaceFile::load("Action8");
    ASSERT_FALSE(objects8.empty());
    auto* a8 = dynamic_cast<Action8*>(objects8[0].get());
    ASSERT_NE(a8, nullptr);
    ASSERT_TRUE(a8->actionsIcons1 && a8->actionsNames1 && a8->actions1 && a8->actionsBorders1);
    EXPECT_EQ(a8->actionsIcons1->size(), 8u);
    EXPECT_EQ(a8->actionsNames1->size(), 8u);
    EXPECT_EQ(a8->actions1->size(), 8u);
    EXPECT_EQ(a8->actionsBorders1->size(), 8u);
    EXPECT_NE(a8->cancelButton1, nullptr);
    EXPECT_EQ(a8->cancelButton(), a8->cancelButton1);
    auto objects6 = InterfaceFile::load("Action6");
    // at(0) throws when nothing loaded, so no emptiness assert is needed here like the one that
    // guards objects8[0].
    auto* a6 = dynamic_cast<Action6*>(objects6.at(0).get());
    ASSERT_NE(a6, nullptr);
    EXPECT_EQ(a6->actionBorders().size(), 6u);
    ASSERT_TRUE(a6->actionsBorders1);
    EXPECT_EQ(a6->actionsBorders1->size(), 6u);
    // Built in code and not loaded from a file, so no outlet was connected. The accessor gives an
    // empty list while the base's field tests false: absent and empty are different states.
    Action6 empty;
    EXPECT_TRUE(empty.actionBorders().empty());
    EXPECT_FALSE(empty.actionsBorders1);
}

// One image view is connected to one collection and the rest are left out, so a collection has to
// be tested before it is dereferenced; an outlet without a connection stays null.
TEST(ActionPanels, AnUnconnectedCollectionLeavesTheBaseAbsent)
{
    InteractionHarness t;
    auto objects = InterfaceFile::loadFromText(R"({"objects":[{"class":"Action8","subviews":[
        {"class":"ImageView","outletCollection":"actionsIcons"}]}]})",
                                               nullptr);
    auto* a8 = dynamic_cast<Action8*>(objects.at(0).get());
    ASSERT_NE(a8, nullptr);
    EXPECT_TRUE(a8->actionsIcons1);
    EXPECT_FALSE(a8->actionsNames1);
    EXPECT_FALSE(a8->actionsBorders1);
    EXPECT_EQ(a8->cancelButton1, nullptr);
}

namespace {

// Builds the file name from the count, so 4 loads "Action4". Null comes back both when nothing
// loads and when the first object is not an Action, and the shared pointer keeps the view alive
// after the object list is gone.
std::shared_ptr<Action> LoadKind(int circles)
{
    auto objects = InterfaceFile::load("Action" + std::to_string(circles));
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<Action>(objects.front());
}

// Dereferences the collection unchecked, so the view must have its names connected. Index 0 is the
// title over the target's icon; the ring follows from index 1.
std::vector<std::string> Captions(const Action& a)
{
    std::vector<std::string> out;
    for (auto& l : *a.actionsNames1)
        out.push_back(l->text());
    return out;
}

std::vector<std::string> Icons(const Action& a)
{
    std::vector<std::string> out;
    // A view without an image adds an empty string, which keeps the result aligned with the circle
    // indexes.
    for (auto& v : *a.actionsIcons1)
        out.push_back(v->image() ? v->image()->name() : "");
    return out;
}

// Entries(3) gives the ids 100, 101 and 102 with the names A, B and C. The names are letters up to
// a count of 26.
std::vector<SocialActionEntry> Entries(int count)
{
    std::vector<SocialActionEntry> out;
    for (int i = 0; i < count; ++i)
        out.push_back({100 + i, std::string(1, static_cast<char>('A' + i)), 1, 0});
    return out;
}

}  // namespace

TEST(ActionPanels, EveryKindHasItsCirclesTaggedByPosition)
{
    InteractionHarness t;
    for (int n = 3; n <= 8; ++n) {
        SCOPED_TRACE(n);
        auto a = LoadKind(n);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->className(), "Action" + std::to_string(n));
        ASSERT_TRUE(a->actions1 && a->actionsIcons1 && a->actionsNames1 && a->actionsBorders1);
        ASSERT_EQ(a->actions1->size(), static_cast<size_t>(n));
        EXPECT_EQ(a->actionsIcons1->size(), static_cast<size_t>(n));
        EXPECT_EQ(a->actionsNames1->size(), static_cast<size_t>(n));
        EXPECT_EQ(a->actionsBorders1->size(), static_cast<size_t>(n));
        // Tags and collection order must agree: in the eight-circle layout the tags run from 0 to
        // 7.
        for (int i = 0; i < n; ++i)
            EXPECT_EQ((*a->actions1)[static_cast<size_t>(i)]->tag(), i);
        EXPECT_NE(a->cancelButton1, nullptr);
        EXPECT_FALSE(a->typeAction) << "taps do nothing before setup";
    }
}

// The circle count is the actions plus the target, the back entry and, when asked for, the more
// entry: 6 actions need 6 + 1 + 1 = 8 circles, and 5 actions with more need 5 + 1 + 1 + 1 = 8.
TEST(ActionViews, APageShowsItsActionsWithTheBackAndMoreEntriesInPlace)
{
    struct Case {
        int circles;
        int actions;
        TypeSocialView view;
        std::vector<std::string> ring;
    };
    const auto without = TypeSocialView::withoutAdditionalActions;
    // Each ring starts at circle 1. In both eight-circle cases the back entry is circle 4, while
    // circle 3 holds either the more entry or action C.
    const std::vector<Case> cases = {
        {3, 1, without, {"назад", "A"}},
        {4, 2, without, {"A", "назад", "B"}},
        {5, 3, without, {"A", "назад", "B", "C"}},
        {6, 4, without, {"A", "B", "назад", "C", "D"}},
        {7, 5, without, {"A", "B", "назад", "C", "D", "E"}},
        {8, 5, TypeSocialView::withAdditionalActions, {"A", "B", "доп.действия", "назад", "C", "D", "E"}},
        {8, 6, without, {"A", "B", "C", "назад", "D", "E", "F"}},
    };
    InteractionHarness t;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.circles) + "/" + std::to_string(c.actions));
        auto a = LoadKind(c.circles);
        ASSERT_NE(a, nullptr);
        a->setup(Entries(c.actions), Image::named("work"), c.view, "Иван Петров (12)", TypeMainAction::work);
        std::vector<std::string> expected = {"Иван Петров (12)"};
        std::vector<std::string> icons = {"iconForNickname"};
        for (const std::string& caption : c.ring) {
            expected.push_back(caption);
            // The two navigation entries have icons of their own; other captions are actions and
            // carry the image handed to setup.
            icons.push_back(caption == "назад"          ? "backButtonForSocialAction"
                            : caption == "доп.действия" ? "additionalActions"
                                                        : "work");
        }
        EXPECT_EQ(Captions(*a), expected);
        EXPECT_EQ(Icons(*a), icons);
        ASSERT_TRUE(a->actionsModel);
        // The target's circle has no entry in the model, so eight circles give seven entries.
        EXPECT_EQ(a->actionsModel->size(), c.ring.size()) << "the entries stand in circle order";
    }
}

TEST(ActionViews, AStartViewShowsTheKindIconsUnderTheTitle)
{
    InteractionHarness t;
    auto four = LoadKind(4), three = LoadKind(3);
    ASSERT_TRUE(four && three);
    // No entries, no image and noneType are what a start view is set up with.
    four->setup({}, nullptr, TypeSocialView::withoutAdditionalActions, "Анна (7)", TypeMainAction::noneType);
    three->setup({}, nullptr, TypeSocialView::withoutAdditionalActions, "Анна (7)", TypeMainAction::noneType);
    EXPECT_EQ(Icons(*four), (std::vector<std::string>{"iconForNickname", "work", "social", "chat"}));
    // Without the work circle the other kinds move one place forward: social is circle 1 here and
    // circle 2 in the four-circle view.
    EXPECT_EQ(Icons(*three), (std::vector<std::string>{"iconForNickname", "social", "chat"}));
    EXPECT_EQ(Captions(*four)[0], "Анна (7)");
    EXPECT_EQ(Captions(*four)[1], "Работа") << "the kind captions come with the layout";
    EXPECT_EQ(Captions(*three)[1], "Социальные");
}
