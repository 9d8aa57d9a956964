// File icons from the desktop: the content type GIO guesses from the file's name, looked up in
// the GTK icon theme.

#include "platform/backend/gtk/GtkBackend.h"

#include "platform/win/Gdi.h"

#include <gtk/gtk.h>

namespace {

// The icon theme's picture of icon at size pixels square; nullptr when the theme has none.
HBITMAP IconBitmap(GIcon* icon, int size)
{
    HBITMAP result = nullptr;
    if (GtkIconTheme* theme = gtk_icon_theme_get_default()) {
        if (GtkIconInfo* info =
                gtk_icon_theme_lookup_by_gicon(theme, icon, size, GTK_ICON_LOOKUP_FORCE_SIZE)) {
            if (GdkPixbuf* pixbuf = gtk_icon_info_load_icon(info, nullptr)) {
                if (cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(pixbuf, 1, nullptr)) {
                    result = CreateBitmapFromSurface(surface);
                    cairo_surface_destroy(surface);
                }
                g_object_unref(pixbuf);
            }
            g_object_unref(info);
        }
    }
    return result;
}

} // namespace

HBITMAP GtkBackend::FileTypeIcon(const std::string& fileName, int size)
{
    if (size <= 0 || size > 256)
        return nullptr;
    gchar* type = nullptr;
    // Only '/' ends a folder's name: a '\\' is a character of the name.
    if (!fileName.empty() && fileName.back() == '/') {
        type = g_strdup("inode/directory");
    } else {
        gboolean uncertain = FALSE;
        type = g_content_type_guess(fileName.c_str(), nullptr, 0, &uncertain); // by name only
    }
    GIcon* icon = g_content_type_get_icon(type);
    g_free(type);
    HBITMAP result = IconBitmap(icon, size);
    g_object_unref(icon);
    return result;
}

HBITMAP GtkBackend::ThemeIcon(const std::string& iconName, int size)
{
    if (size <= 0 || size > 256 || iconName.empty())
        return nullptr;
    // The name alone: no generic fallback, so a theme without the icon says so.
    GIcon* icon = g_themed_icon_new(iconName.c_str());
    HBITMAP result = IconBitmap(icon, size);
    g_object_unref(icon);
    return result;
}
