/*
 * Keeps one running process per identifier through a session-bus name. claim_single_instance
 * registers the ExecuteCallback object on a private main context, then requests the name without
 * queueing. The owner keeps its connection in g_claim and serves calls on a detached thread,
 * passing each caller's arguments and working directory to the handler. A launch that does not get
 * the name unregisters its object and sends its own arguments and directory to the owner.
 * release_single_instance gives the name up through the connection kept in g_claim.
 */
#include "platform/single_instance.h"

#include <memory>
#include <thread>

#include <gio/gio.h>
#include <unistd.h>

namespace quill::platform {
namespace {

// Must match the interface name in kIntrospection, or the calls sent by hand_over would not reach
// handle_call.
constexpr const char* kInterface = "org.SingleInstance.DBus";
constexpr const char* kIntrospection =
    "<node><interface name='org.SingleInstance.DBus'>"
    "<method name='ExecuteCallback'><arg name='argv' type='as' direction='in'/>"
    "<arg name='cwd' type='s' direction='in'/></method>"
    "</interface></node>";

// Set only once the name is owned; until then bus stays null, so release_single_instance does
// nothing.
struct Claim {
  GDBusConnection* bus = nullptr;
  std::string name;
};
Claim g_claim;

// handle_call receives this as its user data; the loop runs on its context.
struct Service {
  SecondLaunchHandler handler;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
};

// Runs on the serving thread, since the object was registered while that thread's context was the
// default, so the handler is called off the main thread.
void handle_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                 GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* service = static_cast<Service*>(data);
  if (g_strcmp0(method, "ExecuteCallback") != 0) {
    g_dbus_method_invocation_return_dbus_error(
        invocation, "org.freedesktop.DBus.Error.UnknownMethod", "unknown method");
    return;
  }
  GVariantIter* iter = nullptr;
  const char* cwd = nullptr;
  // The iterator is a new object that must be freed, while "&s" only borrows cwd from parameters,
  // so cwd is copied into directory before the invocation is answered.
  g_variant_get(parameters, "(as&s)", &iter, &cwd);
  std::vector<std::string> argv;
  const char* arg = nullptr;
  while (g_variant_iter_loop(iter, "&s", &arg)) argv.emplace_back(arg);
  g_variant_iter_free(iter);
  std::string directory = cwd;
  // Answer first: the caller exits at once, and the handler waits on the main thread.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // Called after the reply is sent, so the launching process is not kept waiting while the handler
  // runs.
  service->handler(argv, directory);
}

// Returns an empty string when getcwd fails, for example when the path does not fit in 4096 bytes.
std::string current_directory() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// Sends argv and this process's directory to the owner's object, waiting at most 5000
// milliseconds; a failed call returns the GError's message.
Result<void> hand_over(GDBusConnection* bus, const std::string& name,
                       const std::vector<std::string>& argv) {
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE("as"));
  for (const auto& arg : argv) g_variant_builder_add(&args, "s", arg.c_str());
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, name.c_str(), single_instance_object_path(name).c_str(), kInterface, "ExecuteCallback",
      g_variant_new("(ass)", &args, current_directory().c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE,
      5000, nullptr, &error);
  if (reply == nullptr) {
    std::string message = error->message;
    g_error_free(error);
    return fail(message);
  }
  g_variant_unref(reply);
  return {};
}

}  // namespace

// Errors from ReleaseName are not collected; g_claim is left as it is, so a second call sends the
// request again.
void release_single_instance() {
  if (g_claim.bus == nullptr) return;
  GVariant* reply = g_dbus_connection_call_sync(
      g_claim.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "ReleaseName", g_variant_new("(s)", g_claim.name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE,
      -1, nullptr, nullptr);
  if (reply != nullptr) g_variant_unref(reply);
}

// For example, "a.b-c.SingleInstance" becomes "/a/b_c/SingleInstance".
std::string single_instance_object_path(const std::string& bus_name) {
  std::string path = "/" + bus_name;
  for (char& c : path) {
    if (c == '.') c = '/';
    if (c == '-') c = '_';
  }
  return path;
}

Result<InstanceRole> claim_single_instance(const std::string& identifier,
                                           const std::vector<std::string>& argv,
                                           SecondLaunchHandler handler) {
  std::string name = identifier + ".SingleInstance";
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    std::string message = error->message;
    g_error_free(error);
    return fail("no session bus: " + message);
  }

  // The object is in place before the name is owned, so a launch that finds the name can always
  // reach it. Calls are served on a thread of their own, with its own main context.
  auto* service = new Service{std::move(handler)};
  service->context = g_main_context_new();
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  // Static because the registration keeps pointing at the vtable after this function returns.
  static const GDBusInterfaceVTable vtable = {handle_call, nullptr, nullptr, {}};
  // While this context is the thread default, method calls for the object are sent to it rather
  // than to the caller's context.
  g_main_context_push_thread_default(service->context);
  guint registered =
      g_dbus_connection_register_object(bus, single_instance_object_path(name).c_str(),
                                        node->interfaces[0], &vtable, service, nullptr, &error);
  g_main_context_pop_thread_default(service->context);
  g_dbus_node_info_unref(node);
  // Registration can fail, for instance when the path is already taken on this connection; the bus
  // reference is dropped before returning.
  if (registered == 0) {
    std::string message = error->message;
    g_error_free(error);
    g_object_unref(bus);
    return fail(message);
  }

  // With DO_NOT_QUEUE a launch that does not get the name is not queued to inherit it later, so it
  // hands over at once.
  GVariant* owned = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name.c_str(), 0x4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (owned == nullptr) {
    std::string message = error->message;
    g_error_free(error);
    g_object_unref(bus);
    return fail(message);
  }
  guint32 result = 0;
  g_variant_get(owned, "(u)", &result);
  g_variant_unref(owned);
  // Any other reply code means this process is not the owner, so it hands over.
  if (result != 1 /* PRIMARY_OWNER */) {
    // Removed before handing over, so this process does not serve the calls it is about to send.
    g_dbus_connection_unregister_object(bus, registered);
    auto handed = hand_over(bus, name, argv);
    g_object_unref(bus);
    if (!handed) return fail(handed.error());
    return InstanceRole::kHandedOver;
  }
  // Keeps the bus reference for release_single_instance.
  g_claim = {bus, name};
  service->loop = g_main_loop_new(service->context, FALSE);
  // The loop starts only after the name is owned; calls that arrive earlier wait in the context
  // until it runs.
  std::thread([service] { g_main_loop_run(service->loop); }).detach();
  return InstanceRole::kFirst;
}

}  // namespace quill::platform
