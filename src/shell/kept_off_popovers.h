#pragma once

#include <gtk/gtk.h>

namespace quill::shell {

// GTK draws a popover (WebKit's form-validation bubble, the emoji chooser) in its window's
// popover layer, above every child widget of the window, wherever the widget it points at lies.
// While a widget's popovers are kept off, none whose relative widget is the widget or lies inside
// it is on the screen: those up are hidden at once, later ones as soon as they are mapped, before
// they draw or take a click. Main thread only.
void keep_popovers_off(GtkWidget* widget, bool off);

}  // namespace quill::shell
