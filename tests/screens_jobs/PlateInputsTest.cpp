/*
 * Tests the number-plate inputs of four countries at three depths. The filter is asked directly
 * whether it admits a text, the format check is run on finished plates, and then plates are typed
 * key by key into an input on screen. There the input upper-cases what it admits, checks it and
 * reports to PlateReports, which takes the place of the plate screen and holds the two correctness
 * flags and the active field. Countries are numbered alike throughout: 0 Russia, 1 Ukraine, 2
 * Belarus, 3 Kazakhstan.
 */
#include <gtest/gtest.h>

#include "app/screens/jobs/PlateInputs.h"
#include "tools/uiharness/UiHarness.h"

namespace {

// Stands in for the plate screen: records what the input reports.
struct PlateReports : ViewControllerDelegate {
    int updates = 0;
    void updatePlateMessage() override { ++updates; }
};

// The numbers must keep the order of the pattern arrays further down, which are indexed by
// country. A number other than 0, 1 or 2 yields the Kazakh input.
std::shared_ptr<PlateInput> MakeInput(int country)
{
    switch (country) {
    case 0: return ui::make<NumberRus>();
    case 1: return ui::make<NumberUA1>();
    case 2: return ui::make<NumberBY>();
    default: return ui::make<NumberKZ>();
    }
}

// An input on screen with editable fields, reporting to a stand-in screen.
struct PlateBench {
    explicit PlateBench(int country) : input(MakeInput(country))
    {
        input->setFrame({100, 100, 400, 90});
        // The reports object exists by now, because default member initialisers run before the
        // constructor body. It has to be connected before the first key, or the flags would never
        // move.
        input->vc = reports;
        input->numberTextField->setUserInteractionEnabled(true);
        // Ukrainian and Belarusian plates are a single field, so there is no region field to
        // enable.
        if (input->regionTextField)
            input->regionTextField->setUserInteractionEnabled(true);
        h.showView(input);
        h.settle();
    }
    // Types one keystroke at a time into the field, as the keyboard does.
    void type(ui::TextField& field, const std::string& keys)
    {
        // A second call for a field still being edited goes on where the last one stopped, which
        // lets a test try one more key on a full plate.
        if (!field.isEditing()) {
            EXPECT_TRUE(h.tap(&field));
        }
        // The loop splits by byte, so keys must be ASCII; a Cyrillic letter would arrive as two
        // broken halves.
        for (char k : keys)
            h.typeText(std::string(1, k));
    }
    uiharness::UiHarness h;
    std::shared_ptr<PlateReports> reports = std::make_shared<PlateReports>();
    std::shared_ptr<PlateInput> input;
};

}  // namespace

TEST(PlateInputs, KeystrokesAreFilteredPerCountry)
{
    struct Case {
        int country;
        bool region;
        size_t current;  // characters already in the field
        const char* typed;
        bool admitted;
    };
    // The limit applies to current plus typed. Six held and an empty text make 6 and pass; seven
    // held and an empty text make 7 and fail, though nothing is added. A longer text is judged
    // whole, so A1D falls to its last letter. The refused А is the Cyrillic one, and \xFF is not
    // valid UTF-8.
    const Case cases[] = {
        // Russia: the twelve Latin letters in either case and digits, six characters.
        {0, false, 0, "a", true},   {0, false, 0, "Y", true},     {0, false, 0, "D", false},
        {0, false, 0, "z", false},  {0, false, 0, "А", false},    {0, false, 0, " ", false},
        {0, false, 0, "-", false},  {0, false, 5, "7", true},     {0, false, 6, "7", false},
        {0, false, 7, "", false},   {0, false, 6, "", true},      {0, false, 0, "A123BC", true},
        {0, false, 0, "A123BCX", false}, {0, false, 0, "A1D", false},
        // Russian region: decimal digits of any script, three characters.
        {0, true, 0, "7", true},    {0, true, 2, "7", true},      {0, true, 3, "7", false},
        {0, true, 0, "\u0663", true}, {0, true, 0, "\uFF15", true}, {0, true, 0, "a", false},
        {0, true, 0, "\u00B2", false}, {0, true, 0, "\xFF", false},
        // Ukraine: the space is a character of the plate; ten characters.
        {1, false, 0, " ", true},   {1, false, 9, "B", true},     {1, false, 10, "B", false},
        {1, false, 0, "-", false},  {1, false, 0, "AA 1234 BB", true},
        // Belarus: space and hyphen; nine characters.
        {2, false, 0, "-", true},   {2, false, 8, "7", true},     {2, false, 9, "7", false},
        {2, false, 0, "_", false},
        // Kazakhstan: six number characters, two region digits.
        {3, false, 5, "C", true},   {3, false, 6, "C", false},    {3, true, 1, "2", true},
        {3, true, 2, "2", false},   {3, false, 0, "q", false},
    };
    for (const auto& c : cases) {
        auto input = MakeInput(c.country);
        ui::TextField* field = c.region ? input->regionTextField.get() : input->numberTextField.get();
        ASSERT_NE(field, nullptr);
        // Setting the text bypasses the filter, which is how a case can start with seven
        // characters in a six-character field.
        field->setText(std::string(c.current, c.region ? '1' : 'A'));
        EXPECT_EQ(input->shouldChangeCharacters(*field, c.current, 0, c.typed), c.admitted)
            << "country " << c.country << (c.region ? " region" : " number") << " holding " << c.current
            << " typing \"" << c.typed << "\"";
    }
}

TEST(PlateInputs, ASelectionIsNotSubtractedAndOtherTagsPassInTaggedInputs)
{
    auto rus = MakeInput(0);
    rus->numberTextField->setText("A123BC");
    // Six held plus one typed makes 7, over the limit of six, although replacing the whole
    // selection would leave a single character.
    EXPECT_FALSE(rus->shouldChangeCharacters(*rus->numberTextField, 0, 6, "B"));
    ui::TextField stray;
    stray.setTag(5);
    stray.setText("anything at all, longer than a plate");
    // The Russian input does not filter tag 5, so neither the question mark nor the 36 characters
    // already held count against it.
    EXPECT_TRUE(rus->shouldChangeCharacters(stray, 0, 0, "?"));
    auto ua = MakeInput(1);
    // A is a legal Ukrainian letter, so this refusal comes from the length: 36 characters against
    // ten.
    EXPECT_FALSE(ua->shouldChangeCharacters(stray, 0, 0, "A")) << "one set of rules for every field";
}

TEST(PlateInputs, PlatesAreCheckedAgainstTheirFormats)
{
    struct Case {
        int country;
        bool region;
        const char* text;
        bool passes;
    };
    const Case cases[] = {
        {0, false, "A123BC", true},  {0, false, "a123bc", true},    {0, false, "A12BC", false},
        {0, false, "123ABC", false}, {0, false, "", false},          {0, false, "A123BCD", false},
        {0, true, "7", true},        {0, true, "77", true},          {0, true, "777", true},
        {0, true, "", false},        {0, true, "7777", false},       {0, true, "\u0663", false},
        {1, false, "AA 1234 BB", true}, {1, false, "AA1234BB", false}, {1, false, "AA 123 BB", false},
        {2, false, "1234 AB-7", true},  {2, false, "1234AB7", false},  {2, false, "1234 AB 7", false},
        {3, false, "123ABC", true},  {3, false, "ABC123", false},    {3, true, "02", true},
        {3, true, "2", false},       {3, true, "022", false},
    };
    const char* numberPatterns[] = {"([a-zA-Z]){1}([0-9]){3}([a-zA-Z]){2}", "([a-zA-Z]){2} ([0-9]){4} ([a-zA-Z]){2}",
                                    "([0-9]){4} ([a-zA-Z]){2}-([0-9]){1}", "([0-9]){3}([a-zA-Z]){3}"};
    // The empty entries keep the index equal to the country; no case reads them.
    const char* regionPatterns[] = {"([0-9]){1,3}", "", "", "([0-9]){2}"};
    for (const auto& c : cases) {
        const char* pattern = c.region ? regionPatterns[c.country] : numberPatterns[c.country];
        EXPECT_EQ(plates::FormatMatches(pattern, c.text), c.passes) << c.country << " \"" << c.text << "\"";
    }
    // A broken pattern has to answer false. Here {3,1} has its bounds reversed, [9-0] runs
    // backwards and {3} has nothing to repeat; a|b counts as broken too, so alternation is outside
    // the accepted syntax.
    for (const char* broken : {"([0-9", "([0-9]){3", "([0-9]){3,1}", "{3}", "([]){1}", "a|b", "([9-0]){1}"})
        EXPECT_FALSE(plates::FormatMatches(broken, "1")) << "a pattern that does not compile fails: " << broken;
    EXPECT_TRUE(plates::FormatMatches("([0-9]){1,3}", "123"));
    EXPECT_FALSE(plates::FormatMatches("([0-9]){2}", "x12")) << "the first match must start the text";
}

TEST(PlateInputs, TypingARussianPlateUpperCasesAndReportsBothFields)
{
    PlateBench b(0);
    b.type(*b.input->numberTextField, "a123bcd");
    EXPECT_EQ(b.input->numberTextField->text(), "A123BC") << "D refused, then a seventh character";
    EXPECT_TRUE(b.reports->isCorrectNumber);
    EXPECT_FALSE(b.reports->isCorrectRegion);
    EXPECT_EQ(b.reports->activeField, b.input->numberTextField.get());
    b.type(*b.input->regionTextField, "7778");
    EXPECT_EQ(b.input->regionTextField->text(), "777");
    EXPECT_TRUE(b.reports->isCorrectRegion);
    EXPECT_EQ(b.reports->activeField, b.input->regionTextField.get());
    // The region is still being edited, so the three deletions empty 777, and its format needs at
    // least one digit.
    b.h.deleteBackward(3);
    EXPECT_FALSE(b.reports->isCorrectRegion) << "an empty region fails";
}

TEST(PlateInputs, OneFieldPlatesSetBothFlagsAndKazakhChecksLeaveTheActiveField)
{
    {
        PlateBench b(1);
        b.type(*b.input->numberTextField, "aa 1234 bb");
        EXPECT_EQ(b.input->numberTextField->text(), "AA 1234 BB");
        EXPECT_TRUE(b.reports->isCorrectNumber);
        EXPECT_TRUE(b.reports->isCorrectRegion);
        // The counter is the witness here: the text alone would look the same if the refused key
        // had set off another check.
        int before = b.reports->updates;
        b.type(*b.input->numberTextField, "x");
        EXPECT_EQ(b.reports->updates, before) << "an eleventh character is refused before any check";
    }
    {
        PlateBench b(2);
        b.type(*b.input->numberTextField, "1234 ab-7");
        EXPECT_TRUE(b.reports->isCorrectNumber && b.reports->isCorrectRegion);
        // Takes off the 7 and the hyphen. 1234 AB no longer fits, and both flags must fall because
        // one field drives both.
        b.h.deleteBackward(2);
        EXPECT_FALSE(b.reports->isCorrectNumber || b.reports->isCorrectRegion);
    }
    {
        PlateBench b(3);
        b.type(*b.input->numberTextField, "123abc");
        // Cleared so that a value found later must come from the tap into the region.
        b.reports->activeField = nullptr;
        b.type(*b.input->regionTextField, "02");
        EXPECT_TRUE(b.reports->isCorrectNumber && b.reports->isCorrectRegion);
        EXPECT_EQ(b.input->numberTextField->text(), "123ABC");
        EXPECT_EQ(b.reports->activeField, b.input->regionTextField.get()) << "set when editing begins only";
    }
}

TEST(PlateInputs, ReportsAreDroppedOnceTheScreenIsGone)
{
    PlateBench b(0);
    // With both handles gone the input has nobody to report to, yet typing must still upper-case
    // the text.
    b.reports.reset();
    b.input->vc.reset();
    b.type(*b.input->numberTextField, "a1");
    EXPECT_EQ(b.input->numberTextField->text(), "A1");
}
