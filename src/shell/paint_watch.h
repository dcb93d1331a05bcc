#pragma once

#include <chrono>
#include <functional>

#include <gtk/gtk.h>

namespace quill::shell {

// Waits on what the window has drawn of a widget. Main thread only; each runs `done` exactly
// once, at once when the widget is not on the screen (hidden, its window unmapped or minimised),
// and after `limit` at the latest.

// Once the window has painted the widget as it stands now: after the next paint of the window
// that draws it, when the display server has taken in what that paint sent it.
void when_widget_painted(GtkWidget* widget, std::function<void()> done,
                         std::chrono::milliseconds limit);

// Once the window shows the widget drawing not one pixel: its own drawing, made off the screen
// after a paint of its window, is transparent throughout, and the next paint, which draws it so,
// is on the screen as when_widget_painted tells. A hidden web view keeps its last frame and shows
// it again on its next show, and its page can tell only that it rendered a frame, not that the
// view has it yet.
void when_widget_blank(GtkWidget* widget, std::function<void()> done,
                       std::chrono::milliseconds limit);

// Whether the widget, drawn now off the screen, leaves every pixel transparent (true when it is not
// on the screen at all).
bool widget_draws_nothing(GtkWidget* widget);

}  // namespace quill::shell
