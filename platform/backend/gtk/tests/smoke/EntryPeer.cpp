// Another GTK program for the desktop tests, in a process of its own.
//
//   platform_gtk_entry_peer entry X Y OUTFILE
//       A window holding a plain GTK entry, focused: the reference the typing test compares the
//       program with. Every change of the entry's text is written to OUTFILE (through a rename,
//       so a reader never sees half of it); the file is written first once the window is mapped.
//       F2 typed into it shows a second window ("Entry peer 2": a dialog of the first, holding an
//       entry, as a program shows the editor a key asks for; the one shown before goes), whose text
//       goes to OUTFILE.2 alike, written first (empty) once the server has been asked to show it.
//
//   platform_gtk_entry_peer source X Y HEX|@FILE [TARGET] OUTFILE
//       A window offering the bytes HEX names (or FILE holds) as text, byte for byte (zeros and
//       control characters too, as a program may), or under the targets TARGET names, split by
//       commas (text/uri-list,UTF8_STRING: a file list and the same bytes as text), each given
//       as format 8 unless its name ends in :16 or :32 (UTF8_STRING:16), and with bytes of its
//       own when #HEX or #@FILE follows (UTF8_STRING,_NETSCAPE_URL#6869: a link beside the text),
//       or with none when ! follows (UTF8_STRING!: the program says "dying" and ends at once, as
//       it is asked for that target): dragged from (copy or move) and on the clipboard. OUTFILE gets a
//       line "ready" once the window is mapped and the clipboard is its own, "deleted" when a
//       moving drag asks the source to delete what it gave, and "end" as a drag ends.
//
// The window is placed at X,Y, undecorated.

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string OutFile;
std::string Offered;
std::map<std::string, int> FormatOf;        // of each target offered, when not 8
std::map<std::string, std::string> BytesOf; // of each target offered, when not Offered
std::vector<std::string> DiesAt;            // the targets asked for which the program ends
std::vector<std::string> TargetNames;
std::vector<GtkTargetEntry> Targets;

void WriteWhole(const std::string& file, const std::string& text)
{
    const std::string tmp = file + ".tmp";
    if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        std::rename(tmp.c_str(), file.c_str());
    }
}

void WriteWhole(const std::string& text)
{
    WriteWhole(OutFile, text);
}

std::string Said;
void Say(const char* line)
{
    Said += line;
    Said += '\n';
    WriteWhole(Said);
}

void OnEntryChanged(GtkEditable* e, gpointer)
{
    WriteWhole(gtk_entry_get_text(GTK_ENTRY(e)));
}

gboolean OnEntryMapped(GtkWidget*, GdkEvent*, gpointer entry)
{
    WriteWhole(gtk_entry_get_text(GTK_ENTRY(entry)));
    return FALSE;
}

void OnSecondChanged(GtkEditable* e, gpointer)
{
    WriteWhole(OutFile + ".2", gtk_entry_get_text(GTK_ENTRY(e)));
}

gboolean OnEntryKey(GtkWidget* window, GdkEventKey* e, gpointer)
{
    if (e->keyval != GDK_KEY_F2)
        return FALSE;
    // One at a time: the one shown before goes.
    static GtkWidget* second = nullptr;
    if (second)
        gtk_widget_destroy(second);
    second = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(second), "Entry peer 2");
    gtk_window_set_decorated(GTK_WINDOW(second), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(second), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(second), TRUE);
    gtk_window_set_transient_for(GTK_WINDOW(second), GTK_WINDOW(window));
    gtk_window_set_default_size(GTK_WINDOW(second), 240, 80);
    GtkWidget* entry = gtk_entry_new();
    gtk_container_add(GTK_CONTAINER(second), entry);
    g_signal_connect(entry, "changed", G_CALLBACK(OnSecondChanged), nullptr);
    gtk_widget_show_all(second);
    gtk_widget_grab_focus(entry);
    gdk_display_sync(gtk_widget_get_display(second));
    WriteWhole(OutFile + ".2", "");
    return TRUE;
}

GtkTargetEntry TextTargets[] = {
    {const_cast<gchar*>("UTF8_STRING"), 0, 0},
    {const_cast<gchar*>("text/plain;charset=utf-8"), 0, 0},
    {const_cast<gchar*>("text/plain"), 0, 0},
};

void GiveOffered(GtkSelectionData* sd)
{
    gchar* name = gdk_atom_name(gtk_selection_data_get_target(sd));
    const auto format = FormatOf.find(name);
    const auto own = BytesOf.find(name);
    const bool dies = std::find(DiesAt.begin(), DiesAt.end(), name) != DiesAt.end();
    g_free(name);
    if (dies) {
        Say("dying");
        _exit(0);
    }
    const std::string& bytes = own == BytesOf.end() ? Offered : own->second;
    gtk_selection_data_set(sd, gtk_selection_data_get_target(sd),
                           format == FormatOf.end() ? 8 : format->second,
                           reinterpret_cast<const guchar*>(bytes.data()), gint(bytes.size()));
}

void OnDragGet(GtkWidget*, GdkDragContext*, GtkSelectionData* sd, guint, guint, gpointer)
{
    GiveOffered(sd);
}

void OnDragDelete(GtkWidget*, GdkDragContext*, gpointer)
{
    Say("deleted");
}

void OnDragEnd(GtkWidget*, GdkDragContext*, gpointer)
{
    Say("end");
}

void OnClipboardGet(GtkClipboard*, GtkSelectionData* sd, guint, gpointer)
{
    GiveOffered(sd);
}

gboolean OnSourceMapped(GtkWidget*, GdkEvent*, gpointer)
{
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (gtk_clipboard_set_with_data(cb, Targets.data(), guint(Targets.size()), OnClipboardGet, nullptr,
                                    nullptr))
        Say("ready");
    return FALSE;
}

std::string FromHex(const char* hex)
{
    std::string out;
    for (const char* p = hex; p[0] && p[1]; p += 2)
        out += char(std::strtoul(std::string(p, 2).c_str(), nullptr, 16));
    return out;
}

// More than a command line holds (a text given in parts, INCR).
std::string FromFile(const char* path)
{
    gchar* data = nullptr;
    gsize size = 0;
    if (!g_file_get_contents(path, &data, &size, nullptr))
        return {};
    std::string out(data, size);
    g_free(data);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "entry" && argc == 5) || (mode == "source" && (argc == 6 || argc == 7)))) {
        std::fprintf(stderr, "usage: %s entry X Y OUTFILE | source X Y HEX|@FILE [TARGET] OUTFILE\n",
                     argv[0]);
        return 2;
    }
    gtk_init(&argc, &argv);
    Targets.assign(std::begin(TextTargets), std::end(TextTargets));
    if (mode == "source" && argc == 7) {
        Targets.clear();
        const std::string list = argv[5];
        for (size_t at = 0; at <= list.size();) {
            const size_t end = std::min(list.find(',', at), list.size());
            std::string name = list.substr(at, end - at);
            at = end + 1;
            std::string own;
            const bool dies = !name.empty() && name.back() == '!';
            if (dies)
                name.pop_back();
            const size_t hash = name.find('#');
            if (hash != std::string::npos) {
                own = name.substr(hash + 1);
                name.resize(hash);
            }
            const size_t colon = name.rfind(':');
            if (colon != std::string::npos && (name.substr(colon) == ":16" || name.substr(colon) == ":32")) {
                FormatOf[name.substr(0, colon)] = std::atoi(name.c_str() + colon + 1);
                name.resize(colon);
            }
            if (hash != std::string::npos)
                BytesOf[name] = own[0] == '@' ? FromFile(own.c_str() + 1) : FromHex(own.c_str());
            if (dies)
                DiesAt.push_back(name);
            TargetNames.push_back(name);
        }
        for (const std::string& name : TargetNames)
            Targets.push_back({const_cast<gchar*>(name.c_str()), 0, 0});
    }
    OutFile = argv[argc - 1];
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), mode == "entry" ? "Entry peer" : "Text source peer");
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), 240, 80);
    gtk_window_move(GTK_WINDOW(window), std::atoi(argv[2]), std::atoi(argv[3]));
    if (mode == "entry") {
        GtkWidget* entry = gtk_entry_new();
        gtk_container_add(GTK_CONTAINER(window), entry);
        g_signal_connect(entry, "changed", G_CALLBACK(OnEntryChanged), nullptr);
        g_signal_connect(window, "map-event", G_CALLBACK(OnEntryMapped), entry);
        g_signal_connect(window, "key-press-event", G_CALLBACK(OnEntryKey), nullptr);
        gtk_widget_show_all(window);
        gtk_widget_grab_focus(entry);
    } else {
        Offered = argv[4][0] == '@' ? FromFile(argv[4] + 1) : FromHex(argv[4]);
        GtkWidget* box = gtk_event_box_new();
        gtk_container_add(GTK_CONTAINER(window), box);
        gtk_drag_source_set(box, GDK_BUTTON1_MASK, Targets.data(), gint(Targets.size()),
                            GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE));
        g_signal_connect(box, "drag-data-get", G_CALLBACK(OnDragGet), nullptr);
        g_signal_connect(box, "drag-data-delete", G_CALLBACK(OnDragDelete), nullptr);
        g_signal_connect(box, "drag-end", G_CALLBACK(OnDragEnd), nullptr);
        g_signal_connect(window, "map-event", G_CALLBACK(OnSourceMapped), nullptr);
        gtk_widget_show_all(window);
    }
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_main();
    return 0;
}
