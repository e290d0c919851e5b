/*
 * Unpacks the question table into three containers sharing one zero-based index.
 */
#include "app/screens/driving_school/AnswerCategories.h"

AnswerCategories::AnswerCategories()
{
    int key = 0;
    for (const Question& q : questions()) {
        dict[key++] = {q.answers.begin(), q.answers.end()};
        arr.emplace_back(q.text);
        auto image = ui::Image::named(q.picture);
        // A missing picture still takes a slot, keeping later ones in step.
        arrOfImages.push_back(image && !image->isMissing() ? image : nullptr);
    }
}
