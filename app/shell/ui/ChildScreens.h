#pragma once
// Screens shown inside another screen (the family and faction screens' sub-screens): the
// child becomes a child controller and its view the topmost subview of the parent's view,
// as large as the parent's bounds and following them. UI thread only.

#include <memory>

#include "platform/ui/ViewController.h"

// Covering hides every view the parent's view holds before the child's view is added;
// otherwise they stay visible beneath it.
void ShowChildScreen(ui::ViewController& parent, const std::shared_ptr<ui::ViewController>& child, bool covering);

// The way back: every sibling of the child's view shows again, the view leaves its
// superview and the child its parent. Nothing when the view is not shown.
void CloseChildScreen(ui::ViewController& child);
