// Loads every compiled-in asset through the local scheme in a real web view and checks that the
// page receives the asset table's bytes. (WebKit keeps a custom scheme's response headers to
// itself; the policy header is checked on local_response, and its effect in the pages' tests.)
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include "main/compiled_context.h"
#include "shell/asset_table.h"
#include "shell/local_scheme.h"

namespace quill::shell {
namespace {

struct Served {
  std::string body;
  bool loaded = false;
};

class LocalScheme : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
    context_ = webkit_web_context_new();
    auto compiled = config::build_compiled_context();
    ASSERT_TRUE(compiled.ok());
    register_local_scheme(context_, compiled->local_page_policy);
  }

  static Served load(std::string_view path) {
    Served served;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    auto* view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, nullptr));
    g_object_ref_sink(view);
    struct Wait {
      GMainLoop* loop;
      Served* served;
    } wait{loop, &served};
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, Wait* wait) {
                       if (event != WEBKIT_LOAD_FINISHED) return;
                       WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
                       webkit_web_resource_get_data(
                           resource, nullptr,
                           +[](GObject* source, GAsyncResult* result, gpointer data) {
                             auto* wait = static_cast<Wait*>(data);
                             gsize length = 0;
                             guchar* bytes = webkit_web_resource_get_data_finish(
                                 WEBKIT_WEB_RESOURCE(source), result, &length, nullptr);
                             if (bytes != nullptr)
                               wait->served->body.assign(reinterpret_cast<char*>(bytes), length);
                             wait->served->loaded = bytes != nullptr;
                             g_free(bytes);
                             g_main_loop_quit(wait->loop);
                           },
                           wait);
                     }),
                     &wait);
    std::string url = "quill://localhost" + std::string(path);
    webkit_web_view_load_uri(view, url.c_str());
    g_main_loop_run(loop);
    g_object_unref(view);
    g_main_loop_unref(loop);
    return served;
  }

  static inline WebKitWebContext* context_ = nullptr;
};

TEST_F(LocalScheme, ServesEveryDocumentsBytes) {
  for (const auto& asset : kAssetTable) {
    // A font opened as a document is not kept as the page's resource.
    if (asset.mime_type.starts_with("font/")) continue;
    Served served = load(asset.path);
    ASSERT_TRUE(served.loaded) << asset.path;
    EXPECT_TRUE(served.body == decompress_asset(asset).value()) << asset.path;
  }
}

TEST_F(LocalScheme, ServesIndexAndWalletAsTheSameBytes) {
  Served index = load("/index.html");
  Served wallet = load("/wallet.html");
  ASSERT_TRUE(index.loaded && wallet.loaded);
  EXPECT_EQ(index.body, wallet.body);
}

}  // namespace
}  // namespace quill::shell
