#pragma once

// Stand-ins for the window shell and the broker, which need a running GTK program.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "updates/banner_layout.h"
#include "updates/update_host.h"

namespace quill::updates::testing {

class RecordingChannel : public BannerChannel {
 public:
  explicit RecordingChannel(bool fails = false) : fails_(fails) {}
  Result<void> send(std::string_view json_text) override {
    std::lock_guard lock(mutex_);
    sent_.emplace_back(json_text);
    if (fails_) return fail(std::string("the page went away"));
    return {};
  }
  std::vector<std::string> sent() {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  std::vector<nlohmann::json> parsed() {
    std::vector<nlohmann::json> messages;
    for (const auto& text : sent()) messages.push_back(nlohmann::json::parse(text));
    return messages;
  }

 private:
  std::mutex mutex_;
  bool fails_;
  std::vector<std::string> sent_;
};

struct ViewState {
  PhysicalBounds bounds;
  bool focused = false;
};

class FakeShell : public UpdateShell {
 public:
  // Seen by each layout: the window places its views from this update state.
  explicit FakeShell(Updates& updates) : updates_(updates) {}

  std::optional<PhysicalSize> inner;
  std::map<std::string, ViewState, std::less<>> views;
  // Per layout, in order: whether the update state wanted the banner then.
  std::vector<bool> layouts;
  bool creation_fails = false;
  int banners_created = 0;
  std::optional<std::filesystem::path> data_dir;
  int restarts = 0;

  std::optional<PhysicalSize> market_inner_size() override { return inner; }
  bool web_view_exists(std::string_view label) override { return views.contains(label); }
  bool focus_web_view(std::string_view label) override {
    auto view = views.find(label);
    if (view == views.end()) return false;
    view->second.focused = true;
    return true;
  }
  bool create_banner_web_view(PhysicalBounds initial) override {
    if (creation_fails) return false;
    ++banners_created;
    views[std::string(kUpdaterLabel)] = ViewState{initial, false};
    return true;
  }
  void lay_out_views() override { layouts.push_back(update_banner_wanted(updates_)); }
  std::optional<std::filesystem::path> application_data_dir() override { return data_dir; }
  void restart_program() override { ++restarts; }

 private:
  Updates& updates_;
};

// The broker's flags as plain values; the idle test runs in the broker's order.
class FakeBroker : public BrokerGate {
 public:
  bool restarting = false;
  bool busy = false;   // stands for loading, pending or in-flight work
  int busy_tests = 0;  // the first this many idle tests find the wallet busy
  int idle_tests = 0;

  bool begin_restart_if_idle(const std::function<bool()>& no_recovery_record) override {
    ++idle_tests;
    if (restarting || busy || idle_tests <= busy_tests || !no_recovery_record()) return false;
    restarting = true;
    return true;
  }
  void clear_restart() override { restarting = false; }
};

}  // namespace quill::updates::testing
