#include "platform/secret_service.h"

// The object-path calls let us search without a schema (items of other clients carry none) and see
// locked items instead of having them reported as missing.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/try.h"

namespace quill::platform {
namespace {

constexpr const char* kEncryptedSessionAlgorithm = "dh-ietf1024-sha256-aes128-cbc-pkcs7";
constexpr const char* kDefaultTarget = "default";
constexpr const char* kClientTag = "quillmarket-secret-service";
constexpr const char* kClientVersion = "1.0";
constexpr const char* kLabelProperty = "org.freedesktop.Secret.Item.Label";
constexpr const char* kAttributesProperty = "org.freedesktop.Secret.Item.Attributes";

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct StrvFree {
  void operator()(gchar** strv) const { g_strfreev(strv); }
};
using StrvPtr = std::unique_ptr<gchar*, StrvFree>;

struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using HashTablePtr = std::unique_ptr<GHashTable, HashTableUnref>;

struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

struct FoundItem {
  std::string path;
  bool locked;
};

class Connection {
 public:
  static Result<Connection, std::string> open() {
    GError* error = nullptr;
    SecretService* service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr,
                                                      SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (!service) return fail(error_text(error, "no Secret Service"));
    Connection connection{GObjectPtr<SecretService>(service)};
    // libsecret falls back to a plain session when the service offers no encryption; secrets
    // must never travel that way.
    const char* algorithms = secret_service_get_session_algorithms(service);
    if (!algorithms || std::strcmp(algorithms, kEncryptedSessionAlgorithm) != 0) {
      return fail(std::string("the Secret Service offers no encrypted session"));
    }
    return connection;
  }

  // Whether a call failed over D-Bus, as it does once the service that this connection's session
  // belongs to has gone (a keyring restarted or replaced); a refusal or a declined prompt is no
  // such failure.
  bool call_failed() const { return call_failed_; }

  Result<std::optional<FoundItem>, std::string> find(const CredentialEntry& entry) {
    QUILL_TRY(found, search({{"service", entry.service},
                             {"username", entry.username},
                             {"target", entry.target}}));
    if (found.empty()) {
      QUILL_TRY(collection, default_collection());
      if (collection.has_value()) {
        QUILL_TRY(any_target, search({{"service", entry.service}, {"username", entry.username}}));
        std::string prefix = *collection + "/";
        for (FoundItem& item : any_target) {
          if (item.path.starts_with(prefix)) found.push_back(std::move(item));
        }
      }
    }
    if (found.size() > 1) return fail(std::string("several items match the entry"));
    if (found.empty()) return std::optional<FoundItem>();
    return std::optional<FoundItem>(std::move(found.front()));
  }

  // Unlocks an item or collection; the service may prompt the user.
  Result<void, std::string> unlock(const std::string& path) {
    const gchar* paths[] = {path.c_str(), nullptr};
    gchar** unlocked = nullptr;
    GError* error = nullptr;
    gint count =
        secret_service_unlock_dbus_paths_sync(service_.get(), paths, nullptr, &unlocked, &error);
    StrvPtr unlocked_holder(unlocked);
    if (error) return fail(take_error(error, "unlock failed"));
    if (count < 1) return fail(std::string("unlock declined"));
    return {};
  }

  Result<void, std::string> unlock_if_locked(const FoundItem& item) {
    if (!item.locked) return {};
    return unlock(item.path);
  }

  Result<std::string, std::string> secret_of(const std::string& path) {
    GError* error = nullptr;
    SecretValuePtr value(secret_service_get_secret_for_dbus_path_sync(service_.get(), path.c_str(),
                                                                      nullptr, &error));
    if (!value) return fail(take_error(error, "the item has no secret"));
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    return std::string(bytes, length);
  }

  Result<void, std::string> replace_secret(const std::string& path, std::string_view secret) {
    GError* error = nullptr;
    GObjectPtr<SecretItem> item(secret_item_new_for_dbus_path_sync(
        service_.get(), path.c_str(), SECRET_ITEM_NONE, nullptr, &error));
    if (!item) return fail(take_error(error, "the item cannot be opened"));
    SecretValuePtr value = text_value(secret);
    if (!secret_item_set_secret_sync(item.get(), value.get(), nullptr, &error)) {
      return fail(take_error(error, "the secret cannot be replaced"));
    }
    return {};
  }

  Result<void, std::string> create(const std::string& collection, const CredentialEntry& entry,
                                   std::string_view secret) {
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", "service", entry.service.c_str());
    g_variant_builder_add(&attributes, "{ss}", "username", entry.username.c_str());
    g_variant_builder_add(&attributes, "{ss}", "target", entry.target.c_str());
    g_variant_builder_add(&attributes, "{ss}", "application", kClientTag);
    std::string label = entry.username + "@" + entry.service + ":" + entry.target + " (" +
                        kClientTag + " v" + kClientVersion + ")";

    HashTablePtr properties(g_hash_table_new_full(
        g_str_hash, g_str_equal, nullptr, reinterpret_cast<GDestroyNotify>(g_variant_unref)));
    g_hash_table_insert(properties.get(), const_cast<char*>(kLabelProperty),
                        g_variant_ref_sink(g_variant_new_string(label.c_str())));
    g_hash_table_insert(properties.get(), const_cast<char*>(kAttributesProperty),
                        g_variant_ref_sink(g_variant_builder_end(&attributes)));

    SecretValuePtr value = text_value(secret);
    GError* error = nullptr;
    GCharPtr path(secret_service_create_item_dbus_path_sync(
        service_.get(), collection.c_str(), properties.get(), value.get(), SECRET_ITEM_CREATE_NONE,
        nullptr, &error));
    if (!path) return fail(take_error(error, "the item cannot be created"));
    return {};
  }

  Result<void, std::string> remove(const std::string& path) {
    GError* error = nullptr;
    if (!secret_service_delete_item_dbus_path_sync(service_.get(), path.c_str(), nullptr, &error)) {
      return fail(take_error(error, "the item cannot be deleted"));
    }
    return {};
  }

  // The path of the collection under the alias "default", or nothing when there is none.
  Result<std::optional<std::string>, std::string> default_collection() {
    GError* error = nullptr;
    GCharPtr path(
        secret_service_read_alias_dbus_path_sync(service_.get(), "default", nullptr, &error));
    if (error) return fail(take_error(error, "the default collection cannot be read"));
    if (!path) return std::optional<std::string>();
    return std::optional<std::string>(path.get());
  }

 private:
  explicit Connection(GObjectPtr<SecretService> service) : service_(std::move(service)) {}

  // Takes ownership of a GError and turns it into a failure text.
  static std::string error_text(GError* error, std::string_view fallback) {
    if (!error) return std::string(fallback);
    std::string text = error->message ? error->message : std::string(fallback);
    g_error_free(error);
    return text;
  }

  std::string take_error(GError* error, std::string_view fallback) {
    if (error) call_failed_ = true;
    return error_text(error, fallback);
  }

  static SecretValuePtr text_value(std::string_view secret) {
    return SecretValuePtr(
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  }

  // Both unlocked and locked matches, so that a locked item is never taken for a missing one.
  Result<std::vector<FoundItem>, std::string> search(
      std::initializer_list<std::pair<const char*, const std::string&>> pairs) {
    HashTablePtr attributes(g_hash_table_new(g_str_hash, g_str_equal));
    for (const auto& [name, value] : pairs) {
      g_hash_table_insert(attributes.get(), const_cast<char*>(name),
                          const_cast<char*>(value.c_str()));
    }
    gchar** unlocked = nullptr;
    gchar** locked = nullptr;
    GError* error = nullptr;
    gboolean searched = secret_service_search_for_dbus_paths_sync(
        service_.get(), nullptr, attributes.get(), nullptr, &unlocked, &locked, &error);
    StrvPtr unlocked_holder(unlocked);
    StrvPtr locked_holder(locked);
    if (!searched) return fail(take_error(error, "the search failed"));
    std::vector<FoundItem> found;
    for (gchar** path = unlocked; path && *path; ++path) found.push_back({*path, false});
    for (gchar** path = locked; path && *path; ++path) found.push_back({*path, true});
    return found;
  }

  GObjectPtr<SecretService> service_;
  bool call_failed_ = false;
};

// One connection and its encrypted session serve every operation: opening them costs a
// Diffie-Hellman exchange with the service, several times the work of a read. Operations run one
// at a time, on whichever pool thread, and libsecret's blocking calls each bring their own main
// context.
class SharedConnection {
 public:
  template <class Operation>
  auto run(Operation operation) -> decltype(operation(std::declval<Connection&>())) {
    std::lock_guard lock(mutex_);
    auto result = run_on_connection(operation);
    // A broken connection may only have outlived its service: one more try on a new one.
    if (!result && !connection_) result = run_on_connection(operation);
    return result;
  }

 private:
  // On the kept connection, opened first when there is none; one whose call failed is dropped as
  // broken.
  template <class Operation>
  auto run_on_connection(Operation& operation) -> decltype(operation(std::declval<Connection&>())) {
    if (!connection_) {
      QUILL_TRY(opened, Connection::open());
      connection_.emplace(std::move(opened));
    }
    auto result = operation(*connection_);
    if (!result && connection_->call_failed()) connection_.reset();
    return result;
  }

  std::mutex mutex_;
  std::optional<Connection> connection_;
};

// Never destroyed: a pool thread may still be inside an operation while the program exits.
SharedConnection& shared_connection() {
  static auto* shared = new SharedConnection;
  return *shared;
}

}  // namespace

Result<CredentialEntry, std::string> make_credential_entry(std::string service,
                                                           std::string username) {
  if (service.empty() || username.empty()) {
    return fail(std::string("an entry needs a service and a user name"));
  }
  return CredentialEntry{std::move(service), std::move(username), kDefaultTarget};
}

Result<std::optional<std::string>, std::string> read_credential(const CredentialEntry& entry) {
  return shared_connection().run(
      [&](Connection& connection) -> Result<std::optional<std::string>, std::string> {
        QUILL_TRY(item, connection.find(entry));
        if (!item.has_value()) return std::optional<std::string>();
        QUILL_TRY_VOID(connection.unlock_if_locked(*item));
        QUILL_TRY(secret, connection.secret_of(item->path));
        return std::optional<std::string>(std::move(secret));
      });
}

Result<void, std::string> write_credential(const CredentialEntry& entry, std::string_view secret) {
  return shared_connection().run([&](Connection& connection) -> Result<void, std::string> {
    QUILL_TRY(item, connection.find(entry));
    if (item.has_value()) {
      QUILL_TRY_VOID(connection.unlock_if_locked(*item));
      return connection.replace_secret(item->path, secret);
    }
    QUILL_TRY(collection, connection.default_collection());
    if (!collection.has_value()) return fail(std::string("no default collection"));
    QUILL_TRY_VOID(connection.unlock(*collection));
    return connection.create(*collection, entry, secret);
  });
}

Result<bool, std::string> delete_credential(const CredentialEntry& entry) {
  return shared_connection().run([&](Connection& connection) -> Result<bool, std::string> {
    QUILL_TRY(item, connection.find(entry));
    if (!item.has_value()) return false;
    QUILL_TRY_VOID(connection.unlock_if_locked(*item));
    QUILL_TRY_VOID(connection.remove(item->path));
    return true;
  });
}

}  // namespace quill::platform
