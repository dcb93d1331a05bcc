#pragma once

#include <optional>
#include <string>

namespace quill {

// The web view that invoked a command, as every command body receives it.
class CallingView {
 public:
  virtual ~CallingView() = default;
  virtual const std::string& label() const = 0;
  // The view's current URL, or nothing when it can no longer be read. Safe from any thread: a
  // worker's read is handed to the main loop and waited for.
  virtual std::optional<std::string> current_url() const = 0;
};

// A view whose label and URL are fixed: for tests of command bodies and for views looked up by
// label.
class FixedCallingView final : public CallingView {
 public:
  FixedCallingView(std::string label, std::optional<std::string> url)
      : label_(std::move(label)), url_(std::move(url)) {}
  const std::string& label() const override { return label_; }
  std::optional<std::string> current_url() const override { return url_; }

 private:
  std::string label_;
  std::optional<std::string> url_;
};

}  // namespace quill
