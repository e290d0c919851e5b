#pragma once
// Editable text: one-line fields, multi-line text views and the search bar. Text comes
// from the host (Window::insertText) while the control is first responder.

#include <functional>
#include <memory>

#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace ui {

class ImageView;
class Label;
class TextField;

enum class KeyboardType { Default, ASCIICapable, NumbersAndPunctuation, URL, NumberPad, PhonePad, EmailAddress, DecimalPad };
enum class ReturnKeyType { Default, Go, Next, Done, Search, Send };
enum class BorderStyle { None, Line, Bezel, RoundedRect };

// Delegate calls, as the platform's; all optional. Not owned.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    // range: byte offset and length in the current UTF-8 text.
    virtual bool shouldChangeCharacters(TextField&, size_t /*location*/, size_t /*length*/, const std::string& /*replacement*/)
    {
        return true;
    }
    virtual void textFieldDidChangeSelection(TextField&) {}
    virtual bool textFieldShouldReturn(TextField&) { return true; }
    virtual bool textFieldShouldClear(TextField&) { return true; }
};

class TextField : public Control, public TextInputClient {
public:
    TextField();
    explicit TextField(Rect frame);
    const char* className() const override { return "TextField"; }

    const std::string& text() const { return text_; }
    // Setting the text in code sends no events.
    void setText(std::string t);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string p);
    void setAttributedPlaceholder(std::optional<AttributedString> p);
    const std::optional<AttributedString>& attributedPlaceholder() const { return attributedPlaceholder_; }
    const Font& font() const { return font_; }
    void setFont(Font f);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool s);
    KeyboardType keyboardType = KeyboardType::Default;
    ReturnKeyType returnKeyType = ReturnKeyType::Default;
    BorderStyle borderStyle() const { return border_; }
    void setBorderStyle(BorderStyle b);
    EdgeInsets textInsets{0, 0, 0, 0};
    // Views beside the text (always shown when set).
    void setLeftView(std::shared_ptr<View> v);
    void setRightView(std::shared_ptr<View> v);
    View* leftView() const { return left_.get(); }
    View* rightView() const { return right_.get(); }
    TextFieldDelegate* delegate() const { return delegate_; }
    void setDelegate(TextFieldDelegate* d) { delegate_ = d; }
    bool isEditing() const { return editing_; }
    // Shrinking the text (or the placeholder) to fit the text area's width, never below
    // minimumFontSize: what does not fit there is cut.
    bool adjustsFontSizeToFitWidth() const { return adjusts_; }
    void setAdjustsFontSizeToFitWidth(bool a);
    // The least size shrinking goes down to (kMinimumReadableFontSize unless set, and never
    // fewer than kMinimumReadablePixels in the window); a text drawn smaller than that by its
    // own font keeps its size.
    double minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(double size);
    // The smallest font size of what the field shows (the font's, or an attributed
    // placeholder's own), and that size as drawn now: smaller only when shrinking to fit.
    double shownFontSize() const;
    double effectiveFontSize() const;
    // Whether what the field shows (its text, bullets for secure entry, or the placeholder
    // when empty) fits the text area's width on one line at the size drawn.
    bool textFitsBounds() const;
    // The area the text is drawn in, in bounds coordinates: the bounds less the insets,
    // the rounded border's margin and the side views.
    Rect textRect() const;
    // Characters counted as the platform counts them (UTF-16 units).
    size_t utf16Length() const;

    // Responder and input.
    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(const std::string& utf8) override;
    void deleteBackward() override;
    void returnKeyPressed() override;

    void draw(Canvas& canvas, const Rect& rect) override;
    bool drawsContent() const override { return true; }
    Size intrinsicContentSize() const override;
    void layoutSubviews() override;

protected:
    void endTracking(const Touch* touch) override;

private:
    void replace(size_t location, size_t length, const std::string& with);
    // What the field shows: the text (bullets for secure entry), or the placeholder.
    AttributedString shownText() const;
    // What every font of the shown text is scaled by to fit (1: not shrunk).
    double shrinkScale() const;
    std::string text_, placeholder_;
    std::optional<AttributedString> attributedPlaceholder_;
    Font font_ = Font::system(17);
    Color textColor_ = Color::label();
    TextAlignment alignment_ = TextAlignment::Natural;
    bool secure_ = false;
    bool editing_ = false;
    bool adjusts_ = false;
    double minimumFontSize_ = kMinimumReadableFontSize;
    BorderStyle border_ = BorderStyle::None;
    std::shared_ptr<View> left_, right_;
    TextFieldDelegate* delegate_ = nullptr;
};

class TextView;

class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual void textViewDidEndEditing(TextView&) {}
    virtual bool shouldChangeText(TextView&, size_t /*location*/, size_t /*length*/, const std::string& /*text*/) { return true; }
    virtual void textViewDidChange(TextView&) {}
};

// Multi-line text; editable and selectable by default. Return inserts a newline.
class TextView : public View, public TextInputClient {
public:
    TextView();
    explicit TextView(Rect frame);
    const char* className() const override { return "TextView"; }
    const std::string& text() const { return text_; }
    void setText(std::string t);
    void setAttributedText(std::optional<AttributedString> t);
    const Font& font() const { return font_; }
    void setFont(Font f);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    bool isEditable() const { return editable_; }
    void setEditable(bool e) { editable_ = e; }
    bool isSelectable = true;
    EdgeInsets textContainerInset{8, 5, 8, 5};
    KeyboardType keyboardType = KeyboardType::Default;
    TextViewDelegate* delegate() const { return delegate_; }
    void setDelegate(TextViewDelegate* d) { delegate_ = d; }

    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(const std::string& utf8) override;
    void deleteBackward() override;
    void returnKeyPressed() override;
    void touchesEnded(const std::vector<Touch*>& touches, TouchEvent& event) override;
    void touchesBegan(const std::vector<Touch*>& touches, TouchEvent& event) override;
    void draw(Canvas& canvas, const Rect& rect) override;
    bool drawsContent() const override { return true; }
    Size intrinsicContentSize() const override;
    // Whether the text, wrapped to the width within the container's insets, fits their
    // height (the view does not scroll: lines past it are drawn past its bottom).
    bool textFitsBounds() const;
    // The area the text is drawn in, in bounds coordinates.
    Rect textRect() const { return bounds().inset(textContainerInset); }

private:
    void replace(size_t location, size_t length, const std::string& with);
    std::string text_;
    std::optional<AttributedString> attributed_;
    Font font_ = Font::system(12);
    Color textColor_ = Color::label();
    TextAlignment alignment_ = TextAlignment::Natural;
    bool editable_ = true;
    TextViewDelegate* delegate_ = nullptr;
};

class SearchBar;

class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(SearchBar&) { return true; }
    virtual void searchBarTextDidBeginEditing(SearchBar&) {}
    virtual void searchBarTextDidEndEditing(SearchBar&) {}
    virtual void textDidChange(SearchBar&, const std::string& /*text*/) {}
    virtual void searchBarSearchButtonClicked(SearchBar&) {}
};

enum class SearchBarStyle { Default, Prominent, Minimal };

// A search field with a magnifier image on its left and a placeholder.
class SearchBar : public View {
public:
    SearchBar();
    ~SearchBar() override;
    const char* className() const override { return "SearchBar"; }
    const std::string& text() const;
    void setText(std::string t);
    void setPlaceholder(std::string p);
    TextField& searchTextField() { return *field_; }
    // The magnifier; a missing image draws the kit's placeholder.
    void setSearchIcon(ImageRef image);
    SearchBarStyle searchBarStyle = SearchBarStyle::Default;
    SearchBarDelegate* delegate() const { return delegate_; }
    void setDelegate(SearchBarDelegate* d) { delegate_ = d; }
    bool resignFirstResponder() override;
    void layoutSubviews() override;
    Size intrinsicContentSize() const override { return {kNoIntrinsicMetric, 56}; }

private:
    struct Relay;
    std::shared_ptr<TextField> field_;
    std::shared_ptr<ImageView> icon_;
    std::unique_ptr<Relay> relay_;
    SearchBarDelegate* delegate_ = nullptr;
};

}  // namespace ui
