// Runs against gnome-keyring on a private session bus (tests/support/run_with_keyring.sh).
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/command_runner.h"
#include "support/temporary_directory.h"

namespace quill::storage {
namespace {

namespace fs = std::filesystem;
using testing::CommandRunner;
using testing::outcome;

const std::string kService = "com.quillmarket.desktop";
const std::string kVault = "quillmarket.wallet.v1";
const std::string kActive = "quillmarket.wallet.active.v1";
const std::string kRecordKey =
    "quillmarket.broadcast.v1.4663.0x0123456789abcdef0123456789abcdef01234567";
// The vault key's set first checks whether a vault already exists. If that check fails, the
// outcome is kVaultCheckFailure rather than kSaveFailure.
const std::string kReadFailure =
    "Wallet storage could not be read. Unlock your system credential store.";
const std::string kVaultCheckFailure = "Wallet storage could not be read.";
const std::string kSaveFailure = "Wallet could not be saved in the system credential store.";
const std::string kRemoveFailure = "Wallet storage could not be removed.";

// Single quotes make the shell pass the text as one word.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Captures only standard output through the shell. It returns empty if popen fails, and it ignores
// the exit status.
std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  pclose(pipe);
  return output;
}

// An item as another client of the store sees it, read with secret-tool.
struct SeenItem {
  std::string label;
  std::string secret;
  std::map<std::string, std::string> attributes;
};

// A "[" line starts a new item, and lines before the first one are skipped. The offsets 10, 8, 9
// and 3 are the lengths of "attribute.", "label = ", "secret = " and " = ". Example:
// "attribute.service = x" gives the name "service" and the value "x".
std::vector<SeenItem> items_seen_by_secret_tool() {
  // secret-tool prints attributes on stderr: line-buffer stdout to keep both in order.
  std::istringstream lines(
      run("stdbuf -oL secret-tool search --all service " + kService + " 2>&1"));
  std::vector<SeenItem> items;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("[")) {
      items.emplace_back();
    } else if (!items.empty() && line.starts_with("attribute.")) {
      auto equals = line.find(" = ");
      items.back().attributes[line.substr(10, equals - 10)] = line.substr(equals + 3);
    } else if (!items.empty() && line.starts_with("label = ")) {
      items.back().label = line.substr(8);
    } else if (!items.empty() && line.starts_with("secret = ")) {
      items.back().secret = line.substr(9);
    }
  }
  return items;
}

// secret-tool store takes the secret on standard input. printf %s sends it without a trailing
// newline. ASSERT_EQ in a void helper returns only from this helper on failure.
void store_with_secret_tool(const std::string& secret,
                            const std::map<std::string, std::string>& attributes) {
  // A stream, not literal + string: GCC 12 at -O3 reports a bogus overlap (-Wrestrict) for that.
  std::ostringstream command;
  command << "printf %s " << quoted(secret) << " | secret-tool store --label=other";
  for (const auto& [name, value] : attributes)
    command << " " << quoted(name) << " " << quoted(value);
  ASSERT_EQ(std::system(command.str().c_str()), 0) << command.str();
}

// Drives gnome-keyring over D-Bus from outside the code under test: the Secret Service's Lock,
// its item search, and the keyring's own unlock call that takes the password directly.
class Keyring {
 public:
  // If the session bus cannot be reached, bus_ stays null and the error is dropped.
  Keyring() { bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr); }
  ~Keyring() { g_clear_object(&bus_); }

  // The Secret Service "default" alias resolves to the object path of the default collection.
  // Lock, locked and the unlock call all act on that collection.
  std::string default_collection() {
    GVariant* reply =
        call("org.freedesktop.Secret.Service", "ReadAlias", g_variant_new("(s)", "default"));
    const char* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    std::string result = path;
    g_variant_unref(reply);
    return result;
  }

  // call aborts on any error, so Lock always returns a reply to release.
  void lock() {
    const std::string collection = default_collection();
    const char* paths[] = {collection.c_str(), nullptr};
    g_variant_unref(call("org.freedesktop.Secret.Service", "Lock", g_variant_new("(^ao)", paths)));
  }

  // Reads the collection's Locked property through the standard Properties interface. This is a
  // direct call rather than call(), so it goes to the collection's own object path.
  bool locked() {
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.secrets", default_collection().c_str(),
        "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    bool is_locked = g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return is_locked;
  }

  // Opens a "plain" session so the password travels as raw bytes with empty parameters. The secret
  // struct is (session, parameters, value, content type). Because of the "@" format, the floating
  // secret is taken over by the outer variant.
  void unlock_with_password(const std::string& password) {
    GVariant* opened = call("org.freedesktop.Secret.Service", "OpenSession",
                            g_variant_new("(sv)", "plain", g_variant_new_string("")));
    GVariant* output = nullptr;
    const char* session = nullptr;
    g_variant_get(opened, "(v&o)", &output, &session);
    GVariant* secret = g_variant_new(
        "(o@ay@ays)", session, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, password.data(), password.size(), 1),
        "text/plain");
    g_variant_unref(call("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
                         "UnlockWithMasterPassword",
                         g_variant_new("(o@(oayays))", default_collection().c_str(), secret)));
    g_variant_unref(output);
    g_variant_unref(opened);
  }

  // Starts a new keyring daemon in place of the running one, on the same stored keyrings, and
  // waits until it serves the Secret Service; unlocked with the test password, or left locked.
  void restart(bool unlocked) {
    const std::string before = service_owner();
    std::string command = "gnome-keyring-daemon --components=secrets --replace --daemonize";
    // With --unlock, the daemon reads the password from standard input; here that is the test
    // password piped in.
    if (unlocked) command = "printf %s \"$QUILL_TEST_KEYRING_PASSWORD\" | " + command + " --unlock";
    ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (std::string owner = service_owner(); owner.empty() || owner == before;
         owner = service_owner()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the new daemon never took over";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // Item paths with the program's service attribute, locked ones included.
  std::vector<std::string> item_paths() {
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", "service", kService.c_str());
    GVariant* reply = call("org.freedesktop.Secret.Service", "SearchItems",
                           g_variant_new("(a{ss})", &attributes));
    GVariantIter* unlocked = nullptr;
    GVariantIter* locked = nullptr;
    g_variant_get(reply, "(aoao)", &unlocked, &locked);
    std::vector<std::string> paths;
    for (GVariantIter* list : {unlocked, locked}) {
      const char* path = nullptr;
      while (g_variant_iter_next(list, "&o", &path)) paths.emplace_back(path);
      g_variant_iter_free(list);
    }
    g_variant_unref(reply);
    return paths;
  }

  // Deletes every matching item. ASSERT_TRUE stops at the first failed delete.
  void remove_all_items() {
    for (const std::string& path : item_paths()) {
      GError* error = nullptr;
      GVariant* reply = g_dbus_connection_call_sync(
          bus_, "org.freedesktop.secrets", path.c_str(), "org.freedesktop.Secret.Item", "Delete",
          nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
      ASSERT_TRUE(reply) << error->message;
      g_variant_unref(reply);
    }
  }

 private:
  // The unique bus name that holds the Secret Service's name, or empty while none does.
  std::string service_owner() {
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetNameOwner", g_variant_new("(s)", "org.freedesktop.secrets"), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (!reply) return "";
    const char* owner = nullptr;
    g_variant_get(reply, "(&s)", &owner);
    std::string result = owner;
    g_variant_unref(reply);
    return result;
  }

  // Targets the Secret Service object. On any error it records the failure and aborts the process,
  // so callers never receive a null reply.
  GVariant* call(const char* interface, const char* method, GVariant* arguments) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.secrets", "/org/freedesktop/secrets", interface, method, arguments,
        nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (!reply) {
      ADD_FAILURE() << method << ": " << error->message;
      g_error_free(error);
      std::abort();
    }
    return reply;
  }

  GDBusConnection* bus_ = nullptr;
};

// Each test starts with the default collection unlocked, no items of the service, and a fresh
// runner over a temporary data directory. temporary_ is declared before data_, so data_ is
// initialised from a directory that already exists.
class CredentialStore : public ::testing::Test {
 protected:
  void SetUp() override {
    if (keyring_.locked())
      keyring_.unlock_with_password(std::getenv("QUILL_TEST_KEYRING_PASSWORD"));
    keyring_.remove_all_items();
    // runner_ is optional so it can be built in SetUp, after the keyring has been unlocked and
    // cleared.
    runner_.emplace(StorageLocation{data_, kService});
  }

  Keyring keyring_;
  quill::testing::TemporaryDirectory temporary_;
  const fs::path data_ = temporary_.path();
  std::optional<CommandRunner> runner_;
};

// One step of a scripted session: the command, its key and value, and the outcome ("ok" or the
// message); for a successful read, the value read.
struct Step {
  enum Command { get, set, remove } command;
  std::string key;
  std::string value;
  std::string expected;
  std::optional<std::string> read = std::nullopt;
};

// Each step's outcome must equal expected. A successful get must return read, or null when read is
// empty. A successful set or remove must return null. Steps are numbered from 1 in the trace.
void run_steps(CommandRunner& storage, const std::vector<Step>& steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE("step " + std::to_string(i + 1) + " on " + step.key);
    Result<nlohmann::json, WalletError> result = step.command == Step::get ? storage.get(step.key)
                                                 : step.command == Step::set
                                                     ? storage.set(step.key, step.value)
                                                     : storage.remove(step.key);
    EXPECT_EQ(outcome(result), step.expected);
    if (result && step.command == Step::get) {
      if (step.read) {
        EXPECT_EQ(*result, *step.read);
      } else {
        EXPECT_TRUE(result->is_null()) << result->dump();
      }
    } else if (result) {
      EXPECT_TRUE(result->is_null());
    }
  }
}

// A second set on the vault is refused while one exists, and a remove clears the way. 80,000 bytes
// fit but 80,001 do not. Gets of missing keys and the remove of a missing vault succeed with null.
// Only the vault and active items remain at the end.
TEST_F(CredentialStore, WalletKeysFollowTheirRules) {
  const std::string largest(80'000, 'v');
  run_steps(*runner_, {
                          {Step::get, kVault, "", "ok"},
                          {Step::get, kActive, "", "ok"},
                          {Step::remove, kVault, "", "ok"},
                          {Step::set, kActive, "1", "ok"},
                          {Step::get, kActive, "", "ok", "1"},
                          {Step::set, kActive, "0", "ok"},
                          {Step::get, kActive, "", "ok", "0"},
                          {Step::set, kVault, "first vault", "ok"},
                          {Step::set, kVault, "second vault", "A wallet already exists."},
                          {Step::get, kVault, "", "ok", "first vault"},
                          {Step::remove, kVault, "", "ok"},
                          {Step::get, kVault, "", "ok"},
                          {Step::set, kVault, largest, "ok"},
                          {Step::get, kVault, "", "ok", largest},
                          {Step::set, kVault, largest + "v", "Storage value too large."},
                          {Step::set, "quillmarket.wallet.V1", "x", "Invalid storage key."},
                          {Step::get, "quillmarket.wallet.v2", "", "Invalid storage key."},
                          {Step::remove, "", "", "Invalid storage key."},
                      });
  EXPECT_EQ(keyring_.item_paths().size(), 2u);
}

// Every item has exactly four attributes, one being username, which holds the key. The label reads
// "key@service:default (" and ends with ")". All items sit in the default collection.
TEST_F(CredentialStore, ItemsCarryTheAttributesAndLabelOtherClientsRead) {
  ASSERT_TRUE(runner_->set(kActive, "1"));
  ASSERT_TRUE(runner_->set(kVault, "{\"kind\":\"mnemonic\"}"));

  std::map<std::string, SeenItem> by_user;
  // Items are keyed by their username attribute. Two items with the same key would collapse into
  // one, so the size check also shows both keys are present.
  for (SeenItem& item : items_seen_by_secret_tool()) by_user[item.attributes["username"]] = item;
  ASSERT_EQ(by_user.size(), 2u);
  for (const auto& [key, secret] : {std::pair{kActive, std::string("1")},
                                    std::pair{kVault, std::string("{\"kind\":\"mnemonic\"}")}}) {
    SCOPED_TRACE(key);
    const SeenItem& item = by_user[key];
    EXPECT_EQ(item.secret, secret);
    EXPECT_EQ(item.attributes.size(), 4u);
    EXPECT_EQ(item.attributes.at("service"), kService);
    EXPECT_EQ(item.attributes.at("target"), "default");
    EXPECT_FALSE(item.attributes.at("application").empty());
    EXPECT_TRUE(item.label.starts_with(key + "@" + kService + ":default (")) << item.label;
    EXPECT_TRUE(item.label.ends_with(")")) << item.label;
  }
  for (const std::string& path : keyring_.item_paths()) {
    EXPECT_TRUE(path.starts_with(keyring_.default_collection() + "/")) << path;
  }
}

// Items another client stored without a target, or with another target, are still read. A set
// replaces the item found instead of adding one, since the count stays the same, and a remove
// deletes just one item. In the last case, the exact-target item is read, replaced and removed,
// and the loose one stays.
TEST_F(CredentialStore, ItemsOfOtherClientsAreFoundWhateverTheirTarget) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> stored;
    std::string read;
  };
  const Case cases[] = {
      {"no target", {{"1", {{"service", kService}, {"username", kActive}}}}, "1"},
      {"another target",
       {{"1", {{"service", kService}, {"username", kActive}, {"target", "elsewhere"}}}},
       "1"},
      // Stored loose first: secret-tool replaces any item whose attributes include its own.
      {"exact target wins",
       {{"loose", {{"service", kService}, {"username", kActive}}},
        {"exact", {{"service", kService}, {"username", kActive}, {"target", "default"}}}},
       "exact"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keyring_.remove_all_items();
    for (const auto& [secret, attributes] : c.stored) store_with_secret_tool(secret, attributes);
    EXPECT_EQ(*runner_->get(kActive), c.read);
    ASSERT_TRUE(runner_->set(kActive, "replaced"));
    EXPECT_EQ(*runner_->get(kActive), "replaced");
    EXPECT_EQ(keyring_.item_paths().size(), c.stored.size());
    ASSERT_TRUE(runner_->remove(kActive));
    EXPECT_EQ(keyring_.item_paths().size(), c.stored.size() - 1);
  }
}

// Each key has two items that differ only in a "copy" attribute. Every operation fails with its
// message, and all four items are still there afterwards.
TEST_F(CredentialStore, SeveralMatchingItemsFailEveryOperation) {
  for (const char* copy : {"a", "b"}) {
    store_with_secret_tool("1", {{"service", kService}, {"username", kActive}, {"copy", copy}});
    store_with_secret_tool("v", {{"service", kService}, {"username", kVault}, {"copy", copy}});
  }
  run_steps(*runner_, {
                          {Step::get, kActive, "", kReadFailure},
                          {Step::set, kActive, "0", kSaveFailure},
                          {Step::remove, kActive, "", kRemoveFailure},
                          {Step::set, kVault, "v", kVaultCheckFailure},
                      });
  EXPECT_EQ(keyring_.item_paths().size(), 4u);
}

// Setting and then removing the vault leaves only the active item. While the collection is locked,
// get, set and remove fail on it, and none of them unlocks the collection. Unlocking later reads
// back the old value.
TEST_F(CredentialStore, LockedStoreFailsWhileNoPromptCanBeAnsweredAndReadsOnceUnlocked) {
  ASSERT_TRUE(runner_->set(kActive, "1"));
  ASSERT_TRUE(runner_->set(kVault, "vault"));
  ASSERT_TRUE(runner_->remove(kVault));
  keyring_.lock();
  ASSERT_TRUE(keyring_.locked());
  run_steps(*runner_, {
                          {Step::get, kActive, "", kReadFailure},
                          {Step::set, kActive, "0", kSaveFailure},
                          {Step::remove, kActive, "", kRemoveFailure},
                          // No vault item exists: its absence is known while locked, and the
                          // new item needs the collection unlocked.
                          {Step::get, kVault, "", "ok"},
                          {Step::set, kVault, "vault", kSaveFailure},
                      });
  EXPECT_TRUE(keyring_.locked());
  EXPECT_EQ(keyring_.item_paths().size(), 1u);

  keyring_.unlock_with_password(std::getenv("QUILL_TEST_KEYRING_PASSWORD"));
  EXPECT_EQ(*runner_->get(kActive), "1");
}

// The program keeps its connection to the store between commands; whatever happened to the store
// meanwhile, each command answers as it would on a connection of its own.
TEST_F(CredentialStore, ChangesToTheStoreBetweenCommandsGiveTheSameAnswers) {
  struct Case {
    std::string name;
    std::function<void(Keyring&)> change;
    std::vector<Step> then;
  };
  // Each case changes the store after a working get, then runs its steps on the same runner.
  const Case cases[] = {
      {"daemon replaced, unlocked",
       [](Keyring& keyring) { keyring.restart(true); },
       {{Step::get, kActive, "", "ok", "1"},
        {Step::set, kActive, "0", "ok"},
        {Step::get, kActive, "", "ok", "0"}}},
      // As in the program, whose main loop tells the kept connection of the new owner: then
      // only the session is stale.
      {"daemon replaced, unlocked, new owner seen",
       [](Keyring& keyring) {
         keyring.restart(true);
         // Dispatches pending events without blocking, so the kept connection processes the
         // name-owner change before the next command.
         while (g_main_context_iteration(nullptr, false)) {
         }
       },
       {{Step::get, kActive, "", "ok", "1"}}},
      {"daemon replaced, locked",
       [](Keyring& keyring) { keyring.restart(false); },
       {{Step::get, kActive, "", kReadFailure}, {Step::set, kActive, "0", kSaveFailure}}},
      {"collection locked",
       [](Keyring& keyring) { keyring.lock(); },
       {{Step::get, kActive, "", kReadFailure}, {Step::remove, kActive, "", kRemoveFailure}}},
  };
  const std::string password = std::getenv("QUILL_TEST_KEYRING_PASSWORD");
  // The collection is unlocked and the value reset to "1" before and after each case, so no case
  // depends on the one before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (keyring_.locked()) keyring_.unlock_with_password(password);
    ASSERT_TRUE(runner_->set(kActive, "1"));
    ASSERT_EQ(*runner_->get(kActive), "1");
    c.change(keyring_);
    run_steps(*runner_, c.then);
    if (keyring_.locked()) keyring_.unlock_with_password(password);
    ASSERT_TRUE(runner_->set(kActive, "1"));
    EXPECT_EQ(*runner_->get(kActive), "1");
  }
}

// A locked vault cannot be checked for existence, so the set fails there. After unlocking, the
// original vault is still present.
TEST_F(CredentialStore, LockedVaultFailsTheExistenceCheck) {
  ASSERT_TRUE(runner_->set(kVault, "vault"));
  keyring_.lock();
  run_steps(*runner_, {{Step::set, kVault, "other", kVaultCheckFailure}});
  keyring_.unlock_with_password(std::getenv("QUILL_TEST_KEYRING_PASSWORD"));
  EXPECT_EQ(*runner_->get(kVault), "vault");
}

// Each command from another caller gets the same refusal, and the single existing item keeps its
// secret "1".
TEST_F(CredentialStore, CallersOtherThanTheWalletPageTouchNothing) {
  ASSERT_TRUE(runner_->set(kActive, "1"));
  const FixedCallingView market{"market", "https://market.example/market"};
  const std::string refusal = "Only the local wallet may use this command.";
  EXPECT_EQ(outcome(runner_->set(kVault, "vault", market)), refusal);
  EXPECT_EQ(outcome(runner_->set(kActive, "0", market)), refusal);
  EXPECT_EQ(outcome(runner_->remove(kActive, market)), refusal);
  EXPECT_EQ(outcome(runner_->get(kActive, market)), refusal);
  std::vector<SeenItem> items = items_seen_by_secret_tool();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].secret, "1");
}

// With an empty service name, all three commands answer that the store is unavailable.
TEST_F(CredentialStore, AnEntryNeedsAServiceName) {
  CommandRunner nameless{StorageLocation{data_, ""}};
  EXPECT_EQ(outcome(nameless.get(kActive)), "The system credential store is unavailable.");
  EXPECT_EQ(outcome(nameless.set(kActive, "1")), "The system credential store is unavailable.");
  EXPECT_EQ(outcome(nameless.remove(kActive)), "The system credential store is unavailable.");
}

// Run with the keyring's prompter on an X server: the locked store asks the user, and the answer
// decides the read.
class PromptedCredentialStore : public CredentialStore {};

// For each case, the value is set and the collection locked. The get then waits on the prompt
// while a thread answers it. Afterwards the collection is locked exactly when the read failed.
TEST_F(PromptedCredentialStore, LockedReadPromptsAndTheAnswerDecides) {
  struct Case {
    std::string answer;  // xdotool keystrokes given to the prompt
    std::string expected;
    std::string read;
  };
  const std::string password = std::getenv("QUILL_TEST_KEYRING_PASSWORD");
  const Case cases[] = {
      {"type --window $w " + password + " && xdotool key --window $w Return", "ok", "1"},
      // Escape closes the window on key press: no key release can follow.
      {"keydown --window $w Escape", kReadFailure, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ASSERT_TRUE(runner_->set(kActive, "1"));
    keyring_.lock();
    // The thread captures the case by reference. It is joined before the loop moves on, so the
    // reference stays valid.
    std::thread user([&] {
      // Answers the prompt, then waits until its window is gone so the next case finds its own.
      std::string answer =
          "w=$(timeout 30 xdotool search --sync --onlyvisible --name Unlock | head -n 1) && "
          "xdotool windowfocus --sync $w && xdotool " +
          c.answer +
          " && timeout 30 sh -c 'while xdotool search --onlyvisible --name Unlock; do "
          "sleep 0.1; done' >/dev/null";
      EXPECT_EQ(std::system(answer.c_str()), 0);
    });
    auto result = runner_->get(kActive);
    user.join();
    EXPECT_EQ(outcome(result), c.expected);
    if (result) {
      EXPECT_EQ(*result, c.read);
    }
    EXPECT_EQ(keyring_.locked(), !result);
    if (keyring_.locked()) keyring_.unlock_with_password(password);
  }
}

// Run on a bus with no Secret Service and nothing to activate one.
TEST(NoSecretService, EveryWalletKeyOperationFailsWithItsMessage) {
  quill::testing::TemporaryDirectory data;
  CommandRunner storage{StorageLocation{data.path(), kService}};
  run_steps(storage, {
                         {Step::get, kActive, "", kReadFailure},
                         {Step::get, kVault, "", kReadFailure},
                         {Step::set, kActive, "1", kSaveFailure},
                         {Step::set, kVault, "vault", kVaultCheckFailure},
                         {Step::remove, kActive, "", kRemoveFailure},
                         {Step::remove, kVault, "", kRemoveFailure},
                         {Step::set, kRecordKey, "{}", "ok"},
                         {Step::get, kRecordKey, "", "ok", "{}"},
                     });
}

}  // namespace
}  // namespace quill::storage
