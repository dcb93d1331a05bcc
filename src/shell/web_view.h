#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "command/geometry.h"

namespace quill::shell {

enum class PageLoadEvent { kStarted, kFinished };

struct WebViewHooks {
  // Answers whether a frame of the view may go to the URL; absent allows everything. A navigation
  // request does not say which frame it is for, so the answer holds for the top frame and every
  // sub-frame alike, and has no effects of its own.
  std::function<bool(const std::string& url)> on_navigation;
  // The user clicked a link of the top document whose navigation on_navigation refused.
  std::function<void(const std::string& url)> on_refused_link;
  // A new window that the user asked for; the shell never opens one. WebKit blocks those that a
  // page's script asks for on its own (JavaScript may not open windows by itself), as browsers
  // block pop-ups. Behind a modal view the view has none.
  std::function<void(const std::string& url)> on_new_window;
  // The top frame's page loads; sub-frames have none.
  std::function<void(PageLoadEvent)> on_page_load;
  // The page's web process ended (a crash, an out-of-memory kill): the view shows nothing until
  // it is reloaded.
  std::function<void()> on_web_process_terminated;
};

struct WebViewOptions {
  std::string label;
  std::string url;
  // Page-world scripts for the top frame at document start, after the shell's page API.
  std::vector<std::string> init_scripts;
  PhysicalBounds bounds;
  bool transparent = false;
  bool focus_on_create = true;
  bool hidden = false;
  // Hidden, the view lies beside the window instead of being unmapped: its page keeps its
  // compositor and its newest frame, so a show needs no first frame of a waking view. Off the
  // window it takes no pointer input; hidden, it cannot take the focus, and since a mapped view
  // keeps a focus it holds, whoever hides it gives the focus to another view.
  bool composites_while_hidden = false;
  // Keeps the view over the window's whole inner area as it is resized.
  bool fill_window = false;
  WebViewHooks hooks;
};

class Window;
class PageDialogs;

// One child web view of a window. Main thread only.
class WebView {
 public:
  WebView(Window& window, WebKitWebContext* context, WebViewOptions options);
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;
  ~WebView();

  const std::string& label() const { return options_.label; }
  WebKitWebView* widget() const { return view_; }
  Window& window() const { return window_; }

  std::optional<std::string> current_url() const;
  void navigate(const std::string& url);
  // Loads the current page again; after its web process ended, in a new one.
  void reload();
  void set_bounds(PhysicalBounds bounds);
  PhysicalBounds bounds() const { return options_.bounds; }
  bool fills_window() const { return options_.fill_window; }
  void show();
  void hide();
  void focus();
  bool is_shown() const;
  // Runs `done` once the window has painted the view as it stands now: after the next paint of
  // the window that draws it, at once when the view is not on the screen (hidden, its window
  // unmapped or minimised), or after `limit` if no such paint comes.
  void when_painted(std::function<void()> done, std::chrono::milliseconds limit);
  // Runs `done` once the view draws nothing at all (shell/paint_watch.h), or after `limit`.
  void when_blank(std::function<void()> done, std::chrono::milliseconds limit);
  // Behind another view that is modal, the view takes no focus and the widgets WebKit put in it
  // (a script dialog opened before) take no input; afterwards it is focusable if shown.
  void set_behind_modal(bool behind);

  // Runs a script in the page's own world.
  void evaluate_in_page(const std::string& script);
  // Hands JSON text to the page's channel callback of that number, which reads it as JSON;
  // `undelivered` runs when the callback never got it.
  void deliver_on_channel(uint64_t channel, const std::string& message_json,
                          std::function<void()> undelivered);
  // Counts committed page loads: a channel belongs to the document that opened it.
  uint64_t document_generation() const { return document_generation_; }

  // The page's calls to the shell that have not been answered yet.
  void call_began() { unanswered_calls_++; }
  void call_answered();
  int unanswered_calls() const { return unanswered_calls_; }

 private:
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                   gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                        gpointer self);

  Window& window_;
  WebViewOptions options_;
  WebKitWebView* view_ = nullptr;
  uint64_t document_generation_ = 0;
  bool behind_modal_ = false;
  bool shown_;
  int unanswered_calls_ = 0;
  std::unique_ptr<PageDialogs> dialogs_;
  // The child widgets made insensitive while behind a modal view, each with a reference.
  std::vector<GtkWidget*> stilled_children_;
};

}  // namespace quill::shell
