#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <webkit2/webkit2.h>

#include "base/result.h"
#include "platform/async/runtime.h"
#include "shell/command_bridge.h"
#include "shell/grants.h"
#include "shell/invocation.h"
#include "shell/window.h"

namespace quill::shell {

// What the shell is built with: the resolved grants, the local pages' policy and icon, and, in
// test builds only, the certificate it trusts for the test hosts.
struct ShellContext {
  std::vector<CommandGrant> grants;
  std::string local_page_policy;
  std::span<const unsigned char> window_icon_png;
  std::string trusted_certificate_pem;
  std::vector<std::string> trusted_certificate_hosts;
  // Test builds only: sees each web view as it is made, before its first load and its own
  // signal handlers, for the end-to-end tests' log of what the pages write and request.
  std::function<void(WebView&)> watch_web_view;
};

// Answers whether it knew the command's name.
using Dispatcher = std::function<bool(Invocation)>;

// The window shell: windows and web views by label, managed state by type, the command bridge,
// the async run-time, and the end of the program.
class App {
 public:
  App() = default;
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App();

  // Managed state, registered once per type before the application is built.
  template <class T>
  bool manage(std::shared_ptr<T> state) {
    return states_.emplace(std::type_index(typeid(T)), std::move(state)).second;
  }
  template <class T>
  T* state() const {
    auto found = states_.find(std::type_index(typeid(T)));
    if (found == states_.end()) return nullptr;
    return std::any_cast<const std::shared_ptr<T>&>(found->second).get();
  }

  void set_dispatcher(Dispatcher dispatcher) { dispatcher_ = std::move(dispatcher); }
  void set_setup(std::function<Result<void>(App&)> setup) { setup_ = std::move(setup); }

  // Initialises GTK and WebKit with the context and runs the set-up step.
  Result<void> build(ShellContext context);
  // Runs the event loop until an exit or restart is requested; returns the exit status.
  int run();

  Window* create_window(WindowOptions options);
  Window* window(std::string_view label) const;
  WebView* web_view(std::string_view label) const;

  platform::Runtime& runtime();
  WebKitWebContext* web_context() const { return web_context_; }
  const ShellContext& context() const { return context_; }
  const CommandSink& command_sink() const { return command_sink_; }

  void request_exit(int status);
  // Ends the event loop; the program then starts itself again.
  void request_restart();
  bool restart_requested() const { return restart_; }

 private:
  void receive_call(WebView& caller, const CallText& text, PageAnswer answer);

  std::map<std::type_index, std::any> states_;
  Dispatcher dispatcher_;
  std::function<Result<void>(App&)> setup_;
  ShellContext context_;
  WebKitWebContext* web_context_ = nullptr;
  std::map<std::string, std::unique_ptr<Window>> windows_;
  std::once_flag runtime_once_;
  std::unique_ptr<platform::Runtime> runtime_;
  CommandSink command_sink_ = [this](WebView& caller, const CallText& text, PageAnswer answer) {
    receive_call(caller, text, std::move(answer));
  };
  int exit_status_ = 0;
  bool restart_ = false;
};

}  // namespace quill::shell
