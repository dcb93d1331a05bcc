#pragma once

#include <string>

#include <webkit2/webkit2.h>

#include "command/calling_view.h"

namespace quill::shell {

// The calling web view of a command: its URL is read on the main thread at the moment a command
// asks, and cannot be read once the view is gone.
class WebViewCaller final : public CallingView {
 public:
  WebViewCaller(std::string label, WebKitWebView* view);
  ~WebViewCaller() override;
  const std::string& label() const override { return label_; }
  std::optional<std::string> current_url() const override;

 private:
  std::string label_;
  mutable GWeakRef view_;
};

}  // namespace quill::shell
