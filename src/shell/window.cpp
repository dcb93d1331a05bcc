/*
 * Builds a top-level GTK window whose content is one overlay, and stacks the window's labelled web
 * views in it. The first view added is the overlay's main child and is placed with margins; every
 * later view is an overlay child that on_get_child_position places from its physical bounds
 * divided by the scale factor. Window signals become WindowEvents passed to the one registered
 * handler. While a view is modal, key events go through ModalKeys before any widget sees them. A
 * native notice can sit above all views as one more overlay child.
 */
#include "shell/window.h"

#include <utility>

#include "shell/app.h"

namespace quill::shell {
namespace {

constexpr const char* kNoticeStyle =
    ".quill-notice { background-color: @theme_bg_color; padding: 24px; border-radius: 8px; }";

// The std::function belongs to the signal connection made in show_notice and is deleted by that
// connection's destroy notify.
void on_notice_button(GtkButton*, gpointer data) {
  // A copy: pressing may hide the notice, which frees the connected action.
  auto action = *static_cast<std::function<void()>*>(data);
  action();
}

}  // namespace

Window::Window(App& app, WindowOptions options) : app_(app), options_(std::move(options)) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, options_.title.c_str());
  gtk_window_set_default_size(window_, options_.width, options_.height);
  // Only GDK_HINT_MIN_SIZE is passed, so GTK reads the minimum fields and ignores the rest of the
  // zeroed hints; the sizes are logical pixels.
  GdkGeometry hints{};
  hints.min_width = options_.min_width;
  hints.min_height = options_.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);

  overlay_ = GTK_OVERLAY(gtk_overlay_new());
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(overlay_));
  // GTK asks this handler where each overlay child goes; the main child is placed by its margins
  // instead.
  g_signal_connect(overlay_, "get-child-position", G_CALLBACK(on_get_child_position), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "notify::is-active", G_CALLBACK(on_active_changed), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  // The window's own key handlers run before the focused widget gets the event.
  g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key), this);
  g_signal_connect(window_, "key-release-event", G_CALLBACK(on_key), this);
  // On focus loss the held keys tracked by ModalKeys are cleared.
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
  gtk_widget_show(GTK_WIDGET(overlay_));
  gtk_widget_show(GTK_WIDGET(window_));
}

// A duplicate label fails before any widget is made. The label and URL are copied out first
// because options is moved into the WebView.
Result<WebView*> Window::add_web_view(WebViewOptions options) {
  if (views_.contains(options.label))
    return fail("a web view labelled " + options.label + " exists");
  std::string label = options.label;
  std::string url = options.url;
  // A hidden view that composites while hidden stays mapped; on_get_child_position then moves it
  // beside the window.
  bool unmapped = options.hidden && !options.composites_while_hidden;
  auto view = std::make_unique<WebView>(*this, app_.web_context(), std::move(options));
  GtkWidget* widget = GTK_WIDGET(view->widget());
  if (main_child_label_.empty()) {
    // The first view is the overlay's main child; its bounds become margins inside the window.
    main_child_label_ = label;
    gtk_container_add(GTK_CONTAINER(overlay_), widget);
  } else {
    gtk_overlay_add_overlay(overlay_, widget);
  }
  if (unmapped) {
    // no_show_all keeps a later show_all on an ancestor from mapping the unmapped view.
    gtk_widget_set_no_show_all(widget, TRUE);
  } else {
    gtk_widget_show(widget);
  }
  if (!view->is_shown()) gtk_widget_set_can_focus(widget, FALSE);
  WebView* raw = view.get();
  // A view added while another view is modal starts out behind it.
  raw->set_behind_modal(behind_modal(*raw));
  views_.emplace(label, std::move(view));
  place_child(*raw);
  // Navigation starts only after the view is registered and placed.
  raw->navigate(url);
  return raw;
}

WebView* Window::web_view(std::string_view label) const {
  auto found = views_.find(std::string(label));
  return found == views_.end() ? nullptr : found->second.get();
}

PhysicalSize Window::inner_size() const {
  int width = 0, height = 0;
  gtk_window_get_size(window_, &width, &height);
  // GTK reports logical pixels; for example, 800x600 at scale 2 gives 1600x1200 physical.
  int scale = scale_factor();
  return {width * scale, height * scale};
}

int Window::scale_factor() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }

bool Window::is_minimized() const {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  // Before the window is realized there is no GdkWindow, and the answer is false.
  return gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

bool Window::is_visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }

bool Window::is_focused() const { return gtk_window_is_active(window_); }

void Window::show() { gtk_widget_show(GTK_WIDGET(window_)); }

void Window::unminimize() { gtk_window_deiconify(window_); }

void Window::focus() { gtk_window_present(window_); }

void Window::set_modal(WebView& view, bool modal) {
  // Making a view modal replaces any earlier modal view. Unsetting clears only when that view is
  // the current one, so with A modal, set_modal(B, false) keeps A. The behind flags of every view,
  // the modal one included, are then recomputed.
  WebView* next = modal ? &view : (modal_view_ == &view ? nullptr : modal_view_);
  if (next == modal_view_) return;
  modal_view_ = next;
  for (auto& [label, other] : views_) other->set_behind_modal(behind_modal(*other));
}

bool Window::focus_in_modal_view() const {
  GtkWidget* focus = gtk_window_get_focus(window_);
  // Needs a modal view; on_key calls this only when modal_view_ is set.
  GtkWidget* modal = GTK_WIDGET(modal_view_->widget());
  return focus != nullptr && (focus == modal || gtk_widget_is_ancestor(focus, modal));
}

void Window::place_child(WebView& view) {
  GtkWidget* widget = GTK_WIDGET(view.widget());
  // Only the main child gets margins; overlay children are positioned in on_get_child_position.
  // Physical values are divided by the scale, and the end and bottom margins are clamped at 0.
  // Example at scale 2: width 1600, x 100 and width 1200 give start 50 and end (1600-100-1200)/2 =
  // 150.
  if (view.label() == main_child_label_) {
    int scale = scale_factor();
    PhysicalSize size = inner_size();
    PhysicalBounds b = view.bounds();
    gtk_widget_set_margin_start(widget, b.x / scale);
    gtk_widget_set_margin_top(widget, b.y / scale);
    gtk_widget_set_margin_end(widget, std::max(0, size.width - b.x - b.width) / scale);
    gtk_widget_set_margin_bottom(widget, std::max(0, size.height - b.y - b.height) / scale);
  }
  // The resize makes the overlay lay out again and ask for child positions anew.
  gtk_widget_queue_resize(GTK_WIDGET(overlay_));
}

void Window::show_notice(const std::string& text, const std::string& button,
                         std::function<void()> on_press) {
  // Keeps at most one notice in the window.
  hide_notice();
  notice_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 16);
  gtk_widget_set_halign(notice_, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(notice_, GTK_ALIGN_CENTER);
  GtkCssProvider* style = gtk_css_provider_new();
  gtk_css_provider_load_from_data(style, kNoticeStyle, -1, nullptr);
  GtkStyleContext* context = gtk_widget_get_style_context(notice_);
  gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(style),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_style_context_add_class(context, "quill-notice");
  // The style context keeps its own reference to the provider.
  g_object_unref(style);

  gtk_container_add(GTK_CONTAINER(notice_), gtk_label_new(text.c_str()));
  GtkWidget* press = gtk_button_new_with_label(button.c_str());
  gtk_style_context_add_class(gtk_widget_get_style_context(press), "suggested-action");
  gtk_widget_set_halign(press, GTK_ALIGN_CENTER);
  // The action is moved to the heap and freed when the handler is disconnected, for example when
  // the notice is destroyed.
  g_signal_connect_data(
      press, "clicked", G_CALLBACK(on_notice_button),
      new std::function<void()>(std::move(on_press)),
      [](gpointer action, GClosure*) { delete static_cast<std::function<void()>*>(action); },
      G_CONNECT_DEFAULT);
  gtk_container_add(GTK_CONTAINER(notice_), press);
  // The notice has no "quill-web-view" data, so on_get_child_position declines it and GTK places
  // it by its centre alignment.
  gtk_overlay_add_overlay(overlay_, notice_);
  gtk_widget_show_all(notice_);
}

void Window::hide_notice() {
  if (notice_ == nullptr) return;
  // notice_ is cleared before the destroy, so a later call does nothing.
  gtk_widget_destroy(std::exchange(notice_, nullptr));
}

gboolean Window::on_get_child_position(GtkOverlay*, GtkWidget* child, GdkRectangle* rect,
                                       gpointer self) {
  auto* window = static_cast<Window*>(self);
  auto* view = static_cast<WebView*>(g_object_get_data(G_OBJECT(child), "quill-web-view"));
  // Returning FALSE leaves the placement of any child without a web view to GTK.
  if (view == nullptr) return FALSE;
  int scale = window->scale_factor();
  GtkAllocation all;
  gtk_widget_get_allocation(GTK_WIDGET(window->overlay_), &all);
  // A view that fills the window takes the overlay's whole allocation.
  if (view->fills_window()) {
    *rect = {0, 0, all.width, all.height};
  } else {
    PhysicalBounds b = view->bounds();
    *rect = {b.x / scale, b.y / scale, b.width / scale, b.height / scale};
  }
  // A hidden view that stays mapped lies wholly beside the window, where nothing draws it and no
  // pointer reaches it; its size stays, so its page lays out nothing anew when shown.
  if (!view->is_shown()) rect->x = all.width;
  return TRUE;
}

gboolean Window::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  auto* window = static_cast<Window*>(self);
  PhysicalSize size = window->inner_size();
  // The event fires for moves as well, but only a change in physical size emits kResized; a scale
  // change alone also counts.
  if (size != window->last_size_) {
    window->last_size_ = size;
    window->emit({WindowEvent::Kind::kResized});
  }
  return FALSE;
}

void Window::on_active_changed(GObject*, GParamSpec*, gpointer self) {
  auto* window = static_cast<Window*>(self);
  window->emit({WindowEvent::Kind::kFocused, window->is_focused()});
}

gboolean Window::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<Window*>(self);
  // The window is never destroyed here: the handler either keeps it or ends the program.
  window->emit({WindowEvent::Kind::kCloseRequested});
  // TRUE stops GTK's default handler, which would destroy the window.
  return TRUE;
}

gboolean Window::on_key(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* window = static_cast<Window*>(self);
  bool modal = window->modal_view_ != nullptr;
  auto kind = event->type == GDK_KEY_PRESS ? ModalKeys::Kind::kPress : ModalKeys::Kind::kRelease;
  bool passes = window->modal_keys_.passes({kind, event->hardware_keycode, event->time}, modal,
                                           modal && window->focus_in_modal_view());
  // TRUE consumes the key so that the focused widget never gets it; FALSE lets it through.
  return passes ? FALSE : TRUE;
}

gboolean Window::on_focus_out(GtkWidget*, GdkEventFocus*, gpointer self) {
  static_cast<Window*>(self)->modal_keys_.forget_held();
  return FALSE;
}

void Window::emit(WindowEvent event) {
  if (handler_) handler_(event);
}

}  // namespace quill::shell
