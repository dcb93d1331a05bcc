#include "shell/top_link_activation.h"

#include <memory>

#include "shell/page_scripts.h"

namespace quill::shell {
namespace {

void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::function<void()>> found(static_cast<std::function<void()>*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  // A document that went away meanwhile answers with an error: no link of it counts.
  if (value == nullptr) {
    g_clear_error(&error);
    return;
  }
  const bool taken = jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  g_object_unref(value);
  if (taken) (*found)();
}

}  // namespace

// A middle click (auxclick, button 1) follows a link in place too. The target is read as the click
// finds it: the frame a link names, else the document's base target (an empty target attribute
// names the link's own frame).
const std::string_view kTopLinkActivationScript = R"JS((() => {
  'use strict';
  let last = null;
  const baseTarget = () => document.querySelector('base[target]')?.target ?? '';
  const remember = (event) => {
    if (!event.isTrusted) return;
    const link = event.button > 1 ? undefined : event.composedPath().find((node) =>
      (node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) && node.hasAttribute('href'));
    last = link === undefined ? null : {
      event,
      href: link.href,
      target: link.hasAttribute('target') ? link.target : baseTarget(),
    };
  };
  window.addEventListener('click', remember, true);
  window.addEventListener('auxclick', remember, true);
  const topFrameTargets = ['', '_self', '_parent', '_top'];
  globalThis.__quillTakeLinkActivation = (url) => {
    const followed = last !== null && !last.event.defaultPrevented && last.href === url &&
      topFrameTargets.includes(last.target.toLowerCase());
    if (followed) last = null;
    return followed;
  };
})();
)JS";

void find_top_link_activation(WebKitWebView* view, const std::string& url,
                              std::function<void()> found) {
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "url", "s", url.c_str());
  webkit_web_view_call_async_javascript_function(
      view, "return __quillTakeLinkActivation(url);", -1, g_variant_dict_end(&arguments),
      kShellWorld, nullptr, nullptr, on_answer, new std::function<void()>(std::move(found)));
}

}  // namespace quill::shell
