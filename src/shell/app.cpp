/*
 * Sets up GTK and WebKit for the shell, keeps windows by label, creates the async runtime on first
 * use, and turns each page call into an Invocation for the dispatcher. build must run before run,
 * because it creates the web context that windows use. Page calls arrive through command_sink_ in
 * receive_call. That function reads the call text only up to the view's longest granted length,
 * checks the grants against the view's current URL, and then hands the call to the dispatcher with
 * a shared Reply that answers the page once.
 */
#include "shell/app.h"

#include <thread>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "base/try.h"
#include "shell/local_scheme.h"
#include "shell/page_call.h"
#include "shell/web_view_caller.h"

namespace quill::shell {
namespace {

// An empty span leaves the default icon as it was, and so does a PNG that fails to decode. The
// stream and the pixbuf are both unreffed here once they have been used.
void set_default_icon(std::span<const unsigned char> png) {
  if (png.empty()) return;
  GInputStream* stream =
      g_memory_input_stream_new_from_data(png.data(), static_cast<gssize>(png.size()), nullptr);
  GdkPixbuf* icon = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
  g_object_unref(stream);
  if (icon == nullptr) return;
  gtk_window_set_default_icon(icon);
  g_object_unref(icon);
}

// One certificate parsed from the PEM text is allowed for every listed host. An empty or
// unparsable PEM trusts nothing.
void trust_certificate(WebKitWebContext* context, const std::string& pem,
                       const std::vector<std::string>& hosts) {
  if (pem.empty()) return;
  GTlsCertificate* certificate = g_tls_certificate_new_from_pem(pem.c_str(), -1, nullptr);
  if (certificate == nullptr) return;
  for (const auto& host : hosts) {
    webkit_web_context_allow_tls_certificate_for_host(context, certificate, host.c_str());
  }
  g_object_unref(certificate);
}

// A call longer than any that the view may make is not read whole: its head names the command,
// which refuses it for its length without its arguments.
Result<PageCall> read_call(const CallText& text, std::size_t length, std::size_t longest) {
  // When longest is kUnboundedCall this always reads the whole text. For example, with longest 100
  // and a 150-unit call, only the first kCallHeadLength units are parsed, and args becomes an
  // empty object.
  if (length <= longest) return read_page_call(text.whole());
  QUILL_TRY(head, read_page_call_head(text.start(kCallHeadLength)));
  return PageCall{
      std::move(head.id), std::move(head.command), nlohmann::ordered_json::object(), {}};
}

// value_json is spliced in unescaped, so it must already be JSON text, while id is dumped so that
// any JSON id comes back as sent. For example, id 7 with ok gives {"id":7,"ok":true,"value":...}.
std::string reply_json(const nlohmann::ordered_json& id, bool ok, const std::string& value_json) {
  return "{\"id\":" + id.dump() + ",\"ok\":" + (ok ? "true,\"value\":" : "false,\"error\":") +
         value_json + "}";
}

}  // namespace

App::~App() {
  // The runtime is stopped only if runtime() ever created it.
  if (runtime_) runtime_->stop();
}

Result<void> App::build(ShellContext context) {
  context_ = std::move(context);
  // Without a display, build fails before any WebKit object is made.
  if (!gtk_init_check(nullptr, nullptr)) return fail(std::string("cannot open a display"));
  web_context_ = webkit_web_context_new();
  // The scheme, the certificate and the icon are in place before setup_ runs, so windows made
  // during setup already use them.
  register_local_scheme(web_context_, context_.local_page_policy);
  trust_certificate(web_context_, context_.trusted_certificate_pem,
                    context_.trusted_certificate_hosts);
  set_default_icon(context_.window_icon_png);
  if (setup_) {
    auto done = setup_(*this);
    if (!done) return done;
  }
  return {};
}

int App::run() {
  // Blocks until request_exit or request_restart quits the loop. After a restart, exit_status_
  // keeps its last value, which is 0 unless request_exit set it.
  gtk_main();
  return exit_status_;
}

Window* App::create_window(WindowOptions options) {
  std::string label = options.label;
  // Labels are unique: a duplicate returns nullptr and its options are dropped. The label is
  // copied first because options is moved on the next line.
  if (windows_.contains(label)) return nullptr;
  auto window = std::make_unique<Window>(*this, std::move(options));
  Window* raw = window.get();
  windows_.emplace(label, std::move(window));
  return raw;
}

Window* App::window(std::string_view label) const {
  auto found = windows_.find(std::string(label));
  return found == windows_.end() ? nullptr : found->second.get();
}

WebView* App::web_view(std::string_view label) const {
  // Windows are visited in label order, and the first window holding a view with that label wins.
  for (const auto& [name, window] : windows_) {
    if (WebView* view = window->web_view(label)) return view;
  }
  return nullptr;
}

platform::Runtime& App::runtime() {
  // call_once lets the first caller, from any thread, create the runtime, with at least two
  // workers even when hardware_concurrency reports 0.
  std::call_once(runtime_once_, [this] {
    std::size_t workers = std::max(2u, std::thread::hardware_concurrency());
    runtime_ = std::make_unique<platform::Runtime>(workers, 4);
  });
  return *runtime_;
}

void App::request_exit(int status) {
  exit_status_ = status;
  gtk_main_quit();
}

void App::request_restart() {
  restart_ = true;
  gtk_main_quit();
}

void App::receive_call(WebView& caller, const CallText& text, PageAnswer answer) {
  std::size_t length = text.length();
  // The length is read once and reused both for the size check and as the Invocation's
  // text_length.
  auto call = read_call(text, length, longest_call_for_view(context_.grants, caller.label()));
  if (!call) {
    // For instance a lone surrogate in a string, nesting past the reader's limit or a repeated
    // key of the call itself: the page's JSON text is not a call to us.
    answer.refuse("The command call could not be read");
    return;
  }
  // The page's id moves into the sender. If no one ever answers, Reply's destructor still settles
  // the page with "Command dropped".
  auto reply =
      std::make_shared<Reply>([send = std::move(answer.reply), id = std::move(call->id)](
                                  bool ok, std::string json) { send(reply_json(id, ok, json)); });

  const std::string& command = call->command;
  auto url = caller.current_url();
  // A view with no current URL is refused with the same ACL message as a URL that no grant admits.
  if (!url || !grants_allow(context_.grants, command, caller.label(), *url)) {
    reply->reject_text(not_allowed_by_acl_message(command));
    return;
  }
  WebKitWebView* widget = caller.widget();
  // The generation is captured now, so a channel opened later delivers only to this document.
  uint64_t generation = caller.document_generation();
  Invocation invocation{command,
                        length,
                        std::move(call->args),
                        std::move(call->unreadable_args),
                        std::make_shared<WebViewCaller>(caller.label(), widget),
                        reply,
                        [widget, generation](uint64_t id) {
                          return std::make_shared<Channel>(widget, id, generation);
                        }};
  // A missing dispatcher and an unknown command both end here, and the locally held reply is still
  // usable after invocation has been moved.
  if (!dispatcher_ || !dispatcher_(std::move(invocation))) {
    reply->reject_text("Command " + command + " not found");
  }
}

}  // namespace quill::shell
