// quillmarket: the desktop shell of the card market and its local wallet.
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "broker/broker.h"
#include "main/compiled_context.h"
#include "main/dispatch_command.h"
#include "main/market_window.h"
#include "main/second_launch.h"
#include "main/update_wiring.h"
#include "metrics/metrics.h"
#include "platform/single_instance.h"
#include "runtime_manifest/runtime_manifests.h"
#include "shell/app.h"
#include "shell/software_gl.h"
#include "updater/updater_service.h"
#include "updates/updates.h"

namespace {

// _Exit with 101 skips static destructors and atexit handlers, so stderr is flushed first to keep
// the message.
[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(101);
}

constexpr size_t kContextThreadStack = 8 * 1024 * 1024;

// The compiled context is built on a thread of its own with a large stack.
quill::shell::ShellContext build_context_on_thread() {
  // Carries the result across the thread boundary; the worker fills it, and pthread_join orders
  // that write before the read below.
  struct Job {
    std::optional<quill::shell::ShellContext> context;
  } job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextThreadStack);
  pthread_t thread;
  int created = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        auto* job = static_cast<Job*>(data);
        // A failed build ends the process from inside the worker, so after a successful join the
        // optional is always filled.
        auto context = quill::config::build_compiled_context();
        if (!context) {
          std::fprintf(stderr, "the compiled context failed during creation: %s\n",
                       context.error().c_str());
          std::_Exit(101);
        }
        job->context = std::move(*context);
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  if (created != 0)
    die(std::string("unable to create thread with 8MiB stack: ") + std::strerror(created));
  pthread_join(thread, nullptr);
  return std::move(*job.context);
}

// The program's path as it was started: after an update it names the newly installed file.
std::string program_path() {
  char buffer[4096];
  // A failed read gives an empty string rather than a path.
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

void restart_self(const std::string& path, char** argv) {
  // The single-instance claim is given up before execv so the new image can claim it again; execv
  // returns only on failure.
  quill::platform::release_single_instance();
  execv(path.c_str(), argv);
  die(std::string("quillmarket desktop restart failed: ") + std::strerror(errno));
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quill;
  // Before any thread starts: it sets the environment the web processes inherit.
  shell::paint_on_cpu_without_gpu();
  shell::App app;
  const std::string path = program_path();

  // Later code looks these states up through app.state; UpdateWiring is given the Broker
  // registered just above, so this order matters.
  app.manage(std::make_shared<metrics::Metrics>());
  app.manage(std::make_shared<broker::Broker>());
  app.manage(std::make_shared<updates::Updates>());
  auto client = runtime_manifest::create_manifest_client();
  if (!client) die("native manifest HTTP client: " + client.error());
  app.manage(std::make_shared<runtime_manifest::RuntimeManifests>(std::move(*client)));
  app.manage(std::make_shared<updater::UpdaterService>(updater::compiled_updater_settings()));
  app.manage(std::make_shared<market::UpdateWiring>(app, *app.state<broker::Broker>()));

  // The dispatcher captures app by reference; app lives for the whole of main, which ends in
  // _Exit.
  app.set_dispatcher(
      [&app](shell::Invocation call) { return commands::dispatch_command(app, std::move(call)); });
  app.set_setup(market::setup_app);

  // The context is built before the single-instance claim, so a second launch also builds it
  // before handing over.
  shell::ShellContext context = build_context_on_thread();

  // The single-instance service comes first when the application is built: a second launch ends
  // here, before any window exists.
  std::vector<std::string> arguments(argv, argv + argc);
  auto role = platform::claim_single_instance(std::string(config::kIdentifier), arguments,
                                              [&app](const auto& launch_argv, const auto& cwd) {
                                                market::focus_market_on_second_instance(
                                                    app, launch_argv, cwd);
                                              });
  if (!role) die("quillmarket desktop startup failed: " + role.error());
  // A handed-over launch ends with status 0 without building the app.
  if (*role == platform::InstanceRole::kHandedOver) return 0;
  auto built = app.build(std::move(context));
  if (!built) die("quillmarket desktop startup failed: " + built.error());

  int status = app.run();
  // restart_self does not return: it either replaces the process or dies.
  if (app.restart_requested()) restart_self(path, argv);
  std::fflush(nullptr);
  // _Exit skips static destructors; the flush of every stream just before keeps buffered output.
  std::_Exit(status);
}
