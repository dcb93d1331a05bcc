#include "shell/kept_off_popovers.h"

namespace quill::shell {
namespace {

constexpr const char* kKeptOff = "quill-popovers-kept-off";

bool kept_off(GtkWidget* popover) {
  for (GtkWidget* widget = gtk_popover_get_relative_to(GTK_POPOVER(popover)); widget != nullptr;
       widget = gtk_widget_get_parent(widget)) {
    if (g_object_get_data(G_OBJECT(widget), kKeptOff) != nullptr) return true;
  }
  return false;
}

gboolean hide_later(gpointer popover) {
  if (kept_off(GTK_WIDGET(popover))) gtk_widget_hide(GTK_WIDGET(popover));
  return G_SOURCE_REMOVE;
}

// GTK cannot hide a widget inside its own map emission; an idle of high priority runs before
// the next input event and the next frame are dispatched.
gboolean on_map(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  GObject* mapped = static_cast<GObject*>(g_value_get_object(&params[0]));
  if (GTK_IS_POPOVER(mapped) && kept_off(GTK_WIDGET(mapped))) {
    g_idle_add_full(G_PRIORITY_HIGH, hide_later, g_object_ref(mapped), g_object_unref);
  }
  return TRUE;
}

void watch_maps() {
  static const bool installed = [] {
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, on_map, nullptr,
                               nullptr);
    return true;
  }();
  (void)installed;
}

}  // namespace

void keep_popovers_off(GtkWidget* widget, bool off) {
  watch_maps();
  g_object_set_data(G_OBJECT(widget), kKeptOff, off ? widget : nullptr);
  if (!off) return;
  // A window's popovers are among its internal children.
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  if (!GTK_IS_WINDOW(toplevel)) return;
  gtk_container_forall(
      GTK_CONTAINER(toplevel),
      [](GtkWidget* child, gpointer) {
        if (GTK_IS_POPOVER(child) && kept_off(child)) gtk_widget_hide(child);
      },
      nullptr);
}

}  // namespace quill::shell
