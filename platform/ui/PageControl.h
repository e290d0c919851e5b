#pragma once
// Page dots; a tap left or right of the current dot moves one page and sends value-changed.

#include "platform/ui/Control.h"

namespace ui {

class PageControl : public Control {
public:
    PageControl();
    const char* className() const override { return "PageControl"; }
    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int n);
    int currentPage() const { return current_; }
    void setCurrentPage(int p);
    bool hidesForSinglePage = false;
    Color pageIndicatorTintColor = Color::white(1, 0.3);
    Color currentPageIndicatorTintColor = Color::white();
    Size intrinsicContentSize() const override;
    void draw(Canvas& canvas, const Rect& rect) override;
    bool drawsContent() const override { return true; }

protected:
    void endTracking(const Touch* touch) override;

private:
    int pages_ = 0, current_ = 0;
};

}  // namespace ui
