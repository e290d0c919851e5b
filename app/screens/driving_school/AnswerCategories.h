#pragma once
// The theory exam's built-in question bank: 47 questions, each with a text, a picture and
// four answers. The server names a question by its number n (1 to 47) and an answer by its
// position (0 to 3), so the numbering and the answers' order are part of the agreement with
// it; the bank holds no answer key. Read-only once built.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"

struct Question {
    const char* text;
    const char* picture;  // image asset name
    std::array<const char*, 4> answers;
};

class AnswerCategories {
public:
    static constexpr int kCount = 47;
    AnswerCategories();

    // Key n - 1: the four answers of question n, in the bank's order.
    std::map<int, std::vector<std::string>> dict;
    // Entry n - 1: the text of question n.
    std::vector<std::string> arr;
    // Entry n - 1: the picture of question n; null when the app has no such asset.
    std::vector<std::shared_ptr<ui::Image>> arrOfImages;

    // The bank as the program holds it, question 1 first.
    static const std::array<Question, kCount>& questions();
};
