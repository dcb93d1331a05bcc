#include "shell/paint_watch.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace quill::shell {
namespace {

// Set while a widget is drawn off the screen: that draw is no paint of the window.
bool drawing_off_screen = false;

enum class Until { kPainted, kBlank };

struct PaintWatch {
  GtkWidget* widget;
  std::function<void()> done;
  GdkFrameClock* clock;
  Until until;
  gulong draw_handler = 0;
  gulong paint_handler = 0;
  guint limit_timer = 0;

  void finish() {
    if (draw_handler != 0) g_signal_handler_disconnect(widget, draw_handler);
    if (paint_handler != 0) g_signal_handler_disconnect(clock, paint_handler);
    if (limit_timer != 0) g_source_remove(limit_timer);
    auto run = std::move(done);
    g_object_unref(widget);
    delete this;
    run();
  }
};

void on_watched_paint_end(GdkFrameClock*, gpointer data) {
  auto* watch = static_cast<PaintWatch*>(data);
  if (watch->until == Until::kBlank) {
    // The paint just made may have drawn the frame before the blank one: the next one draws it
    // blank.
    if (widget_draws_nothing(watch->widget)) {
      watch->until = Until::kPainted;
      gtk_widget_queue_draw(watch->widget);
    }
    return;
  }
  // Painted means on the screen: the display server has taken in what the paint sent it.
  gdk_display_sync(gtk_widget_get_display(watch->widget));
  watch->finish();
}

gboolean on_watched_draw(GtkWidget*, cairo_t*, gpointer data) {
  auto* watch = static_cast<PaintWatch*>(data);
  if (!drawing_off_screen && watch->paint_handler == 0) {
    watch->paint_handler =
        g_signal_connect(watch->clock, "after-paint", G_CALLBACK(on_watched_paint_end), watch);
  }
  return FALSE;
}

gboolean on_paint_limit(gpointer data) {
  auto* watch = static_cast<PaintWatch*>(data);
  watch->limit_timer = 0;
  watch->finish();
  return G_SOURCE_REMOVE;
}

void watch_paints(GtkWidget* widget, std::function<void()> done, std::chrono::milliseconds limit,
                  Until until) {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
  if (!gtk_widget_is_drawable(widget) || clock == nullptr) {
    done();
    return;
  }
  auto* watch = new PaintWatch{GTK_WIDGET(g_object_ref(widget)), std::move(done), clock, until};
  if (until == Until::kPainted) {
    watch->draw_handler =
        g_signal_connect_after(widget, "draw", G_CALLBACK(on_watched_draw), watch);
  } else {
    // Read after a paint, when the widget's allocation is settled.
    watch->paint_handler =
        g_signal_connect(clock, "after-paint", G_CALLBACK(on_watched_paint_end), watch);
  }
  watch->limit_timer = g_timeout_add(static_cast<guint>(limit.count()), on_paint_limit, watch);
  gtk_widget_queue_draw(widget);
}

}  // namespace

void when_widget_painted(GtkWidget* widget, std::function<void()> done,
                         std::chrono::milliseconds limit) {
  watch_paints(widget, std::move(done), limit, Until::kPainted);
}

void when_widget_blank(GtkWidget* widget, std::function<void()> done,
                       std::chrono::milliseconds limit) {
  watch_paints(widget, std::move(done), limit, Until::kBlank);
}

bool widget_draws_nothing(GtkWidget* widget) {
  // Off the screen, it shows nothing.
  if (!gtk_widget_is_drawable(widget)) return true;
  int width = gtk_widget_get_allocated_width(widget);
  int height = gtk_widget_get_allocated_height(widget);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  drawing_off_screen = true;
  gtk_widget_draw(widget, cr);
  drawing_off_screen = false;
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  bool blank = true;
  for (int y = 0; blank && y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    // Premultiplied ARGB: a transparent pixel is zero in every channel.
    blank = std::all_of(row, row + width, [](uint32_t pixel) { return pixel == 0; });
  }
  cairo_surface_destroy(surface);
  return blank;
}

}  // namespace quill::shell
