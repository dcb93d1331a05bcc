/*
 * Runs each page's file chooser, colour chooser and print request in a dialog the shell owns, kept
 * in dialogs_. Each WebKit handler wraps the request in a Dialog subclass and passes it to hold.
 * hold drops it behind a modal; otherwise it evaluates a trivial script in the shell's world, and
 * that script's completion marks the dialog's page task as ended. show_ready then shows every held
 * dialog whose task has ended, once the view is not behind a modal and no call is unanswered;
 * calls_answered runs it again. A dialog leaves dialogs_ when it is answered, when WebKit ends it,
 * or on end_all, and a request never answered is cancelled when it is destroyed.
 */
#include "shell/page_dialogs.h"

#include <gtk/gtkunixprint.h>
#include <algorithm>

#include "shell/page_scripts.h"
#include "shell/web_view.h"
#include "shell/window.h"

namespace quill::shell {

// Base of the held dialogs. Its id lets the script's completion find the dialog again without
// keeping a pointer that would dangle if the dialog were dropped first.
class PageDialogs::Dialog {
 public:
  // One static counter serves every PageDialogs, so ids start at 1 and are unique across all
  // views.
  explicit Dialog(PageDialogs& owner) : owner_(owner), id_(++last_id) {}
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;
  // Ends the dialog: a request not answered yet is answered as cancelled.
  virtual ~Dialog() = default;

  virtual void show(GtkWindow* parent) = 0;

  uint64_t id() const { return id_; }
  // Both flags are set only by PageDialogs. shown keeps show_ready from showing a dialog twice.
  bool page_task_ended = false;
  bool shown = false;

 protected:
  // Erases this dialog from its owner, which destroys it, so no caller may touch a member after
  // this call.
  void finished() { owner_.finished(this); }

 private:
  static inline uint64_t last_id = 0;
  PageDialogs& owner_;
  uint64_t id_;
};

namespace {

template <class Signature>
void on_response(gpointer instance, Signature* callback, gpointer dialog) {
  // The template keeps each callback's own signature and casts it only for the connect.
  g_signal_connect(instance, "response", G_CALLBACK(callback), dialog);
}

class FileChooser final : public PageDialogs::Dialog {
 public:
  FileChooser(PageDialogs& owner, WebKitFileChooserRequest* request)
      : Dialog(owner), request_(WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(request))) {}
  ~FileChooser() override {
    // The handlers are disconnected first, so no response reaches this object while it is being
    // torn down.
    if (native_ != nullptr) {
      g_signal_handlers_disconnect_by_data(native_, this);
      gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(native_));
      g_object_unref(native_);
    }
    // This covers a Cancel response, a refusal behind a modal and end_all: anything that never
    // selected files.
    if (!answered_) webkit_file_chooser_request_cancel(request_);
    g_object_unref(request_);
  }

  void show(GtkWindow* parent) override {
    native_ = gtk_file_chooser_native_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
                                          nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native_);
    gtk_file_chooser_set_select_multiple(chooser,
                                         webkit_file_chooser_request_get_select_multiple(request_));
    if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request_)) {
      gtk_file_chooser_set_filter(chooser, filter);
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native_), TRUE);
    on_response(native_, &responded, this);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native_));
  }

 private:
  static void responded(GtkNativeDialog* native, gint response, gpointer self) {
    auto* chooser = static_cast<FileChooser*>(self);
    if (response == GTK_RESPONSE_ACCEPT) {
      // WebKit takes a NULL-terminated array, hence the trailing nullptr. The names are freed only
      // after select_files returns.
      GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(native));
      std::vector<const char*> files;
      for (GSList* name = names; name != nullptr; name = name->next) {
        files.push_back(static_cast<const char*>(name->data));
      }
      files.push_back(nullptr);
      webkit_file_chooser_request_select_files(chooser->request_, files.data());
      g_slist_free_full(names, g_free);
      chooser->answered_ = true;
    }
    // Every response ends the dialog. For anything but Accept, answered_ stays false and the
    // destructor cancels the request.
    chooser->finished();
  }

  WebKitFileChooserRequest* request_;
  GtkFileChooserNative* native_ = nullptr;
  bool answered_ = false;
};

class ColorChooser final : public PageDialogs::Dialog {
 public:
  ColorChooser(PageDialogs& owner, WebKitColorChooserRequest* request)
      : Dialog(owner), request_(WEBKIT_COLOR_CHOOSER_REQUEST(g_object_ref(request))) {
    // The page can end it too, by taking its colour input away.
    g_signal_connect(request_, "finished", G_CALLBACK(ended_by_page), this);
  }
  ~ColorChooser() override {
    // The request's "finished" handler is disconnected, so cancelling it below cannot call back
    // into an object that is being destroyed.
    g_signal_handlers_disconnect_by_data(request_, this);
    if (dialog_ != nullptr) gtk_widget_destroy(dialog_);
    if (!answered_) webkit_color_chooser_request_cancel(request_);
    g_object_unref(request_);
  }

  void show(GtkWindow* parent) override {
    dialog_ = gtk_color_chooser_dialog_new(nullptr, parent);
    GdkRGBA colour;
    webkit_color_chooser_request_get_rgba(request_, &colour);
    gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog_), &colour);
    gtk_window_set_modal(GTK_WINDOW(dialog_), TRUE);
    on_response(dialog_, &responded, this);
    gtk_widget_show(dialog_);
  }

 private:
  static void responded(GtkDialog* dialog, gint response, gpointer self) {
    auto* chooser = static_cast<ColorChooser*>(self);
    if (response == GTK_RESPONSE_OK) {
      GdkRGBA colour;
      gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dialog), &colour);
      webkit_color_chooser_request_set_rgba(chooser->request_, &colour);
      chooser->answered_ = true;
      // Disconnecting before finishing keeps ended_by_page from running on this same finish. If it
      // ran, finished() would destroy the chooser before the call below used it.
      g_signal_handlers_disconnect_by_data(chooser->request_, chooser);
      webkit_color_chooser_request_finish(chooser->request_);
    }
    chooser->finished();
  }

  static void ended_by_page(WebKitColorChooserRequest*, gpointer self) {
    auto* chooser = static_cast<ColorChooser*>(self);
    // The page has already ended the request, so the destructor must not cancel it.
    chooser->answered_ = true;
    chooser->finished();
  }

  WebKitColorChooserRequest* request_;
  GtkWidget* dialog_ = nullptr;
  bool answered_ = false;
};

class PrintDialog final : public PageDialogs::Dialog {
 public:
  PrintDialog(PageDialogs& owner, WebKitPrintOperation* operation)
      : Dialog(owner), operation_(WEBKIT_PRINT_OPERATION(g_object_ref(operation))) {}
  // A print dialog has nothing to cancel: if nothing was printed, dropping the operation's
  // reference is the whole answer.
  ~PrintDialog() override {
    if (dialog_ != nullptr) gtk_widget_destroy(dialog_);
    g_object_unref(operation_);
  }

  void show(GtkWindow* parent) override {
    dialog_ = gtk_print_unix_dialog_new(nullptr, parent);
    GtkPrintUnixDialog* print = GTK_PRINT_UNIX_DIALOG(dialog_);
    // Marks these layout options as handled by the caller, so that the dialog offers them.
    gtk_print_unix_dialog_set_manual_capabilities(
        print, static_cast<GtkPrintCapabilities>(
                   GTK_PRINT_CAPABILITY_NUMBER_UP | GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT |
                   GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_REVERSE |
                   GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE |
                   GTK_PRINT_CAPABILITY_SCALE));
    // The dialog starts from whatever settings and page setup the operation already carries.
    if (GtkPrintSettings* settings = webkit_print_operation_get_print_settings(operation_)) {
      gtk_print_unix_dialog_set_settings(print, settings);
    }
    if (GtkPageSetup* setup = webkit_print_operation_get_page_setup(operation_)) {
      gtk_print_unix_dialog_set_page_setup(print, setup);
    }
    // Embedding the page setup lets paper and orientation be chosen in the same dialog.
    gtk_print_unix_dialog_set_embed_page_setup(print, TRUE);
    gtk_window_set_modal(GTK_WINDOW(dialog_), TRUE);
    on_response(dialog_, &responded, this);
    gtk_widget_show(dialog_);
  }

 private:
  static void responded(GtkDialog* dialog, gint response, gpointer self) {
    auto* print = static_cast<PrintDialog*>(self);
    if (response == GTK_RESPONSE_OK) print->print(GTK_PRINT_UNIX_DIALOG(dialog));
    print->finished();
  }

  void print(GtkPrintUnixDialog* dialog) {
    // get_settings returns a new reference, handed to the operation and then released on the next
    // lines.
    GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(dialog);
    // The chosen printer's name is written into the settings so that the operation prints to that
    // printer.
    if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog)) {
      gtk_print_settings_set_printer(settings, gtk_printer_get_name(printer));
    }
    webkit_print_operation_set_print_settings(operation_, settings);
    g_object_unref(settings);
    webkit_print_operation_set_page_setup(operation_, gtk_print_unix_dialog_get_page_setup(dialog));
    // The operation outlives the dialog until its pages are printed.
    g_signal_connect(g_object_ref(operation_), "finished", G_CALLBACK(g_object_unref), nullptr);
    webkit_print_operation_print(operation_);
  }

  WebKitPrintOperation* operation_;
  GtkWidget* dialog_ = nullptr;
};

bool behind_modal(WebView& view) { return view.window().behind_modal(view); }

// Carries the owner and the dialog's id into the script's callback; the id is used because the
// dialog may have been dropped by then.
struct TaskEnd {
  PageDialogs* owner;
  uint64_t id;
};

}  // namespace

PageDialogs::PageDialogs(WebView& view) : view_(view) {
  WebKitWebView* widget = view.widget();
  // Each handler returns TRUE, so WebKit never shows its own dialog for these requests, even when
  // hold refuses one.
  g_signal_connect(widget, "run-file-chooser", G_CALLBACK(on_file_chooser), this);
  g_signal_connect(widget, "run-color-chooser", G_CALLBACK(on_color_chooser), this);
  g_signal_connect(widget, "print", G_CALLBACK(on_print), this);
}

PageDialogs::~PageDialogs() = default;

gboolean PageDialogs::on_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request,
                                      gpointer self) {
  auto* dialogs = static_cast<PageDialogs*>(self);
  dialogs->hold(std::make_unique<FileChooser>(*dialogs, request));
  return TRUE;
}

gboolean PageDialogs::on_color_chooser(WebKitWebView*, WebKitColorChooserRequest* request,
                                       gpointer self) {
  auto* dialogs = static_cast<PageDialogs*>(self);
  dialogs->hold(std::make_unique<ColorChooser>(*dialogs, request));
  return TRUE;
}

// Held, window.print() returns at once instead of when the dialog ends.
gboolean PageDialogs::on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer self) {
  auto* dialogs = static_cast<PageDialogs*>(self);
  dialogs->hold(std::make_unique<PrintDialog>(*dialogs, operation));
  return TRUE;
}

void PageDialogs::hold(std::unique_ptr<Dialog> dialog) {
  // Refused: dropped, it answers as cancelled.
  if (behind_modal(view_)) return;
  // The page's web process answers a script only once the task that asked for the dialog has
  // ended, and every call that task posted reaches the shell before the answer.
  auto* task_end = new TaskEnd{this, dialog->id()};
  dialogs_.push_back(std::move(dialog));
  // The script "0" is run only for its completion, which marks the end of the page's current task;
  // its value is thrown away. The length -1 means the text is NUL-terminated.
  webkit_web_view_evaluate_javascript(
      view_.widget(), "0", -1, kShellWorld, nullptr, nullptr,
      +[](GObject* widget, GAsyncResult* result, gpointer data) {
        std::unique_ptr<TaskEnd> ended(static_cast<TaskEnd*>(data));
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(widget), result, nullptr);
        // A failed evaluation gives nullptr and is ignored; the dialog is still marked below.
        if (value != nullptr) g_object_unref(value);
        // If the dialog was dropped meanwhile, no id matches and show_ready only shows the others.
        for (auto& held : ended->owner->dialogs_) {
          if (held->id() == ended->id) held->page_task_ended = true;
        }
        ended->owner->show_ready();
      },
      task_end);
}

void PageDialogs::calls_answered() { show_ready(); }

void PageDialogs::show_ready() {
  // For example, a page posts a call and then asks for a file chooser. When the task ends, one
  // call is still unanswered, so the dialog waits until calls_answered runs this again.
  if (behind_modal(view_) || view_.unanswered_calls() > 0) return;
  for (auto& dialog : dialogs_) {
    if (!dialog->page_task_ended || dialog->shown) continue;
    // The flag is set before show, so showing can never come back here and show the same dialog
    // twice.
    dialog->shown = true;
    dialog->show(view_.window().widget());
  }
}

void PageDialogs::end_all() {
  // The dialogs are destroyed when the local goes out of scope, after dialogs_ is already empty,
  // and each one cancels its request if that request was never answered.
  auto ended = std::move(dialogs_);
  dialogs_.clear();
}

void PageDialogs::finished(Dialog* dialog) {
  // erase_if destroys the dialog, so the caller must return without touching it again.
  std::erase_if(dialogs_, [dialog](const auto& held) { return held.get() == dialog; });
}

}  // namespace quill::shell
