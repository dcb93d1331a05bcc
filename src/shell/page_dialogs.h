#pragma once

#include <memory>
#include <vector>

#include <webkit2/webkit2.h>

namespace quill::shell {

class WebView;

// The file and colour choosers and the print dialog a view's page opens, run by the shell in
// dialogs of its own so that they can be ended. One is shown only once the page's task that
// asked for it has ended and every call the page made meanwhile has been answered: a wallet
// request sent in the same handler comes first, and its popover ends the dialog before it is
// shown. Behind a modal view the page's requests are refused, and going behind one ends every
// dialog held or shown. Main thread only.
class PageDialogs {
 public:
  class Dialog;

  explicit PageDialogs(WebView& view);
  PageDialogs(const PageDialogs&) = delete;
  PageDialogs& operator=(const PageDialogs&) = delete;
  ~PageDialogs();

  // Every call the page made has been answered.
  void calls_answered();
  void end_all();
  // A dialog answered or ended by WebKit; drops it.
  void finished(Dialog* dialog);

 private:
  static gboolean on_file_chooser(WebKitWebView*, WebKitFileChooserRequest*, gpointer self);
  static gboolean on_color_chooser(WebKitWebView*, WebKitColorChooserRequest*, gpointer self);
  static gboolean on_print(WebKitWebView*, WebKitPrintOperation*, gpointer self);
  void hold(std::unique_ptr<Dialog> dialog);
  void show_ready();

  WebView& view_;
  std::vector<std::unique_ptr<Dialog>> dialogs_;
};

}  // namespace quill::shell
