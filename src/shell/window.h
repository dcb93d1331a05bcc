#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gtk/gtk.h>

#include "base/result.h"
#include "command/geometry.h"
#include "shell/modal_keys.h"
#include "shell/web_view.h"

namespace quill::shell {

class App;

struct WindowOptions {
  std::string label;
  std::string title;
  int width = 0;  // logical pixels
  int height = 0;
  int min_width = 0;
  int min_height = 0;
};

struct WindowEvent {
  enum class Kind { kResized, kFocused, kCloseRequested };
  Kind kind;
  bool focused = false;  // kFocused: gained (true) or lost
};

// A top-level window whose child web views stack in one overlay. Main thread only.
class Window {
 public:
  Window(App& app, WindowOptions options);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  App& app() const { return app_; }
  const std::string& label() const { return options_.label; }
  GtkWindow* widget() const { return window_; }

  Result<WebView*> add_web_view(WebViewOptions options);
  WebView* web_view(std::string_view label) const;

  PhysicalSize inner_size() const;
  int scale_factor() const;
  bool is_minimized() const;
  bool is_visible() const;
  bool is_focused() const;
  void show();
  void unminimize();
  void focus();
  void set_content_protection(bool enabled) { content_protected_ = enabled; }
  bool content_protected() const { return content_protected_; }

  void set_event_handler(std::function<void(const WindowEvent&)> handler) {
    handler_ = std::move(handler);
  }

  // While a view is modal, the window's other views are behind it: they take neither the focus
  // nor a key, and what their pages open over the window is refused (see modal_refusals.h).
  void set_modal(WebView& view, bool modal);
  bool behind_modal(const WebView& view) const {
    return modal_view_ != nullptr && modal_view_ != &view;
  }

  // Applies a child's bounds; called when they change.
  void place_child(WebView& view);

  // A short native notice in the middle of the window, above every view, with one button; it
  // replaces an earlier one and stays until hidden.
  void show_notice(const std::string& text, const std::string& button,
                   std::function<void()> on_press);
  void hide_notice();

 private:
  static gboolean on_get_child_position(GtkOverlay*, GtkWidget* child, GdkRectangle* rect,
                                        gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static void on_active_changed(GObject*, GParamSpec*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEventFocus*, gpointer self);
  bool focus_in_modal_view() const;
  void emit(WindowEvent event);

  App& app_;
  WindowOptions options_;
  GtkWindow* window_ = nullptr;
  GtkOverlay* overlay_ = nullptr;
  std::map<std::string, std::unique_ptr<WebView>> views_;
  std::string main_child_label_;
  std::function<void(const WindowEvent&)> handler_;
  PhysicalSize last_size_;
  bool content_protected_ = false;
  GtkWidget* notice_ = nullptr;
  WebView* modal_view_ = nullptr;
  ModalKeys modal_keys_;
};

}  // namespace quill::shell
