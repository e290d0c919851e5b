// Font names the screens ask for, and the installed face each is drawn with.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ui/Text.h"

using namespace ui;

TEST(Font, EachNameIsDrawnWithTheFaceOfItsWeightAndSlant)
{
    struct Case {
        ui::Font font;
        const char* file;
    };
    const Case cases[] = {
        {Font::named("Montserrat-Thin", 14), "Montserrat_100Thin.ttf"},
        {Font::named("Montserrat-ExtraLight", 14), "Montserrat_200ExtraLight.ttf"},
        {Font::named("Montserrat-ExtraLightItalic", 14), "Montserrat_200ExtraLight_Italic.ttf"},
        {Font::named("Montserrat-Light", 14), "Montserrat_300Light.ttf"},
        {Font::named("Montserrat-LightItalic", 14), "Montserrat_300Light_Italic.ttf"},
        {Font::named("Montserrat-Regular", 14), "Montserrat_400Regular.ttf"},
        {Font::named("Montserrat-Italic", 14), "Montserrat_400Regular_Italic.ttf"},
        {Font::named("Montserrat-Medium", 14), "Montserrat_500Medium.ttf"},
        {Font::named("Montserrat-SemiBoldItalic", 14), "Montserrat_600SemiBold_Italic.ttf"},
        {Font::named("Montserrat-Bold", 14), "Montserrat_700Bold.ttf"},
        {Font::named("Montserrat-BoldItalic", 14), "Montserrat_700Bold_Italic.ttf"},
        {Font::named("Montserrat-ExtraBold", 14), "Montserrat_800ExtraBold.ttf"},
        {Font::named("Montserrat-BlackItalic", 14), "Montserrat_900Black_Italic.ttf"},
        {Font::named("MullerRegular", 14), "Montserrat_400Regular.ttf"},
        {Font::named("MullerBold", 14), "Montserrat_700Bold.ttf"},
        {Font{"Montserrat-Medium", 14, FontWeight::Regular, true}, "Montserrat_500Medium_Italic.ttf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::filesystem::path(LoadedFace(c.font).file).filename(), c.file) << c.font.name;
}
