// The desktop host: a modal dialog shown to a person with GTK 3. Each
// control of the dialog gets a widget at its place (dialog units scaled to
// the desktop's font); the person's clicks, choices and typing reach the
// dialog code as the same messages the headless host sends, and after every
// step the widgets show the controls' state again.
#include <gtk/gtk.h>

#include "dialogs/dialog_host.h"
#include "platform/testing/dialogs.h"
#include "text/fonts.h"
#include "win32/desktop_windows.h"
#include "win32/utf8.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace dialogs {

// For example "Save && _Exit &Now" becomes "Save & __Exit _Now": a lone '&' marks the mnemonic,
// "&&" becomes a literal '&', and an underscore is doubled so GTK shows it as text.
std::string gtkMnemonic(std::string const & text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char const c = text[i];
        if (c == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            } else {
                out += '_';
            }
        } else if (c == '_') {
            out += "__";
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

using win32::narrow;
using win32::widen;

std::string mnemonicText(std::wstring const & text) { return gtkMnemonic(narrow(text)); }

// Undoes the GTK marking: a single '_' is dropped and "__" gives one '_'; a trailing lone '_' is
// dropped too.
std::wstring plainText(char const * mnemonic) {
    std::string out;
    for (char const * p = mnemonic ? mnemonic : ""; *p; ++p) {
        if (*p == '_') {
            if (p[1] == '_') out += *++p;
            continue;
        }
        out += *p;
    }
    return widen(out.c_str());
}

struct Widget {
    HWND control = nullptr;
    int id = 0;
    ControlKind kind = ControlKind::Other;
    GtkWidget * widget = nullptr;
    // Destroyed in runModal after the window.
    GtkWidget * noneRadio = nullptr;  // the hidden member that stands for "none checked" in a radio group
    std::vector<std::wstring> items;  // what the combo box shows
    // The control text last shown, so labels are reset only when the text changes; it starts
    // empty.
    std::wstring text;
};

struct Session {
    HWND dialog = nullptr;
    GtkWidget * window = nullptr;
    std::vector<Widget> widgets;
    // Owned by the session through the references taken in makeWidget and released in runModal.
    std::vector<GtkWidget *> hidden;  // the "none checked" radio buttons, kept off the window
    GMainLoop * loop = nullptr;
    // True while refresh is updating widgets; every signal handler returns early then, so showing
    // state never feeds back as a person's action.
    bool syncing = false;
    // Set once the dialog has ended and the loop has been told to quit; handlers ignore signals
    // after that.
    bool ended = false;
};

// Sessions open on the screen, the innermost last.
std::vector<Session *> gSessions;
// Guards gWhenShown, which is set through testing::desktop::whenShown and read in onShown.
std::mutex gShownLock;
std::function<void(HWND)> gWhenShown;

// onClicked and the other handlers sync the widgets back after each step.
void refresh(Session & session);

void syncWidget(Session & session, Widget & w) {
    HWND c = w.control;
    // A destroyed control leaves its widget as it was.
    if (!IsWindow(c)) return;
    gtk_widget_set_sensitive(w.widget, IsWindowEnabled(c) ? TRUE : FALSE);
    gtk_widget_set_visible(w.widget, IsWindowVisible(c) ? TRUE : FALSE);
    std::wstring const text = controlText(c);
    bool const textChanged = text != w.text;
    w.text = text;
    switch (w.kind) {
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: {
        if (textChanged) gtk_button_set_label(GTK_BUTTON(w.widget), mnemonicText(text).c_str());
        if (w.kind == ControlKind::PushButton) break;
        bool const checked = SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED;
        // A GTK radio button cannot be turned off by itself, so an unchecked radio that shows as
        // active is cleared by activating its group's hidden member instead.
        if (checked) {
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.widget), TRUE);
        } else if (w.noneRadio) {
            if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w.widget)))
                gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.noneRadio), TRUE);
        } else {
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.widget), FALSE);
        }
        break;
    }
    case ControlKind::GroupBox:
        if (textChanged) gtk_frame_set_label(GTK_FRAME(w.widget), text.empty() ? nullptr : narrow(text).c_str());
        break;
    case ControlKind::Static:
        if (textChanged) gtk_label_set_text_with_mnemonic(GTK_LABEL(w.widget), mnemonicText(text).c_str());
        break;
    case ControlKind::Edit: {
        std::string const shown = gtk_entry_get_text(GTK_ENTRY(w.widget));
        // The text is written only when it differs, so the entry being typed into is not rewritten
        // with its own text.
        if (shown != narrow(text)) gtk_entry_set_text(GTK_ENTRY(w.widget), narrow(text).c_str());
        break;
    }
    case ControlKind::ComboBox: {
        std::vector<std::wstring> items = comboItems(c);
        // The list is rebuilt only when the entries changed; the selection is then matched, -1
        // clearing it.
        if (items != w.items) {
            gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(w.widget));
            for (std::wstring const & item : items)
                gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(w.widget), narrow(item).c_str());
            w.items = items;
        }
        int const selection = comboSelection(c);
        if (gtk_combo_box_get_active(GTK_COMBO_BOX(w.widget)) != selection)
            gtk_combo_box_set_active(GTK_COMBO_BOX(w.widget), selection);
        break;
    }
    case ControlKind::Other: break;
    }
    (void)session;
}

// Shows the controls' state, or ends the loop once the dialog has ended.
void refresh(Session & session) {
    // After the loop has quit nothing is touched, and the loop is quit only once.
    if (session.ended) return;
    if (dialogEnded(session.dialog)) {
        session.ended = true;
        g_main_loop_quit(session.loop);
        return;
    }
    session.syncing = true;
    gtk_window_set_title(GTK_WINDOW(session.window), narrow(controlText(session.dialog)).c_str());
    for (Widget & w : session.widgets) syncWidget(session, w);
    session.syncing = false;
}

struct Signal {
    Session * session;
    HWND control;
};

// Each connection owns its own copy, freed by freeSignal when the handler is disconnected as the
// widget is destroyed.
Signal * signalData(Session & session, HWND control) { return new Signal{&session, control}; }

void freeSignal(gpointer data, GClosure *) { delete static_cast<Signal *>(data); }

void onClicked(GtkButton *, gpointer data) {
    auto * s = static_cast<Signal *>(data);
    if (s->session->syncing || s->session->ended) return;
    userClick(s->control);
    // The widgets are then brought back to the controls' state, so a change the dialog code
    // refused is undone on screen.
    refresh(*s->session);
}

void onToggled(GtkToggleButton * button, gpointer data) {
    auto * s = static_cast<Signal *>(data);
    if (s->session->syncing || s->session->ended) return;
    // A radio button reports the one that went off too; only the chosen one clicks.
    if (GTK_IS_RADIO_BUTTON(button) && !gtk_toggle_button_get_active(button)) return;
    // A check box's toggle becomes a BM_CLICK on the control, which does the toggling; refresh
    // then makes the widget follow whatever state the control ended with.
    userClick(s->control);
    refresh(*s->session);
}

void onChanged(GtkComboBox * combo, gpointer data) {
    auto * s = static_cast<Signal *>(data);
    if (s->session->syncing || s->session->ended) return;
    int const index = gtk_combo_box_get_active(combo);
    // A cleared selection (-1) sends nothing, but the widgets are still synced.
    if (index >= 0) userSelect(s->control, index);
    refresh(*s->session);
}

void onEdited(GtkEditable * editable, gpointer data) {
    auto * s = static_cast<Signal *>(data);
    if (s->session->syncing || s->session->ended) return;
    // Every edit sends the entry's whole text, so the control receives the text after each
    // keystroke.
    userType(s->control, widen(gtk_entry_get_text(GTK_ENTRY(editable))));
    refresh(*s->session);
}

gboolean onDelete(GtkWidget *, GdkEvent *, gpointer data) {
    auto * session = static_cast<Session *>(data);
    // The close box is there only with a system menu; it cancels.
    if (GetWindowLongW(session->dialog, GWL_STYLE) & WS_SYSMENU) {
        // WM_CLOSE's default handling posts IDCANCEL, which the pump then dispatches.
        SendMessageW(session->dialog, WM_CLOSE, 0, 0);
        pumpMessages(session->dialog);
        refresh(*session);
    }
    return TRUE;  // the dialog code decides when the window goes
}

gboolean onKey(GtkWidget *, GdkEventKey * event, gpointer data) {
    auto * session = static_cast<Session *>(data);
    // Other keys go on to the focused widget.
    if (event->keyval != GDK_KEY_Escape) return FALSE;
    userCancel(session->dialog);
    refresh(*session);
    return TRUE;
}

gboolean onTick(gpointer data) {
    auto * session = static_cast<Session *>(data);
    // Messages posted from elsewhere (timers, other windows) are handled too.
    pumpMessages(session->dialog);
    refresh(*session);
    // The timer stops on its own once the dialog has ended.
    return session->ended ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

// Runs once, 200 ms after the run starts, giving a test the dialog after it has been drawn.
gboolean onShown(gpointer data) {
    auto * session = static_cast<Session *>(data);
    std::function<void(HWND)> callback;
    {
        std::lock_guard<std::mutex> guard(gShownLock);
        callback = gWhenShown;
    }
    if (callback && !session->ended) {
        callback(session->dialog);
        refresh(*session);
    }
    return G_SOURCE_REMOVE;
}

void installStyle() {
    static bool installed = false;
    // Installed once for the screen and kept for every later dialog.
    if (installed) return;
    installed = true;
    // Dialog templates are laid out tight; the toolkit's roomy defaults would
    // make neighbouring controls overlap.
    GtkCssProvider * css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css,
                                    "button { padding: 2px 8px; min-height: 0; min-width: 0; }"
                                    "combobox button.combo { padding: 1px 6px; min-height: 0; }"
                                    "checkbutton, radiobutton { padding: 0; min-height: 0; }"
                                    "entry { padding: 1px 4px; min-height: 0; }",
                                    -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
}

// Desktop pixels per dialog pixel: the desktop's font against the template's.
double scaleFor(GtkWidget * window, HWND dialog) {
    // One average character width and one character height in dialog units; after mapping, its
    // bottom is the template font's character height in pixels.
    RECT line = {0, 0, 4, 8};
    if (!MapDialogRect(dialog, &line) || line.bottom <= 0) return 1.0;
    PangoContext * context = gtk_widget_get_pango_context(window);
    PangoFontMetrics * metrics = pango_context_get_metrics(context, nullptr, nullptr);
    double const height = (pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) /
                          static_cast<double>(PANGO_SCALE);
    pango_font_metrics_unref(metrics);
    // For example a template height of 13 and a desktop font 17 pixels tall give about 1.31; the
    // scale never shrinks below 1.
    return std::max(1.0, height / line.bottom);
}

// lastNone carries the current radio group's hidden member across the controls in template order.
GtkWidget * makeWidget(Session & session, Widget & w, GtkWidget ** lastNone) {
    DWORD const style = static_cast<DWORD>(GetWindowLongW(w.control, GWL_STYLE));
    switch (w.kind) {
    case ControlKind::PushButton: {
        GtkWidget * button = gtk_button_new_with_mnemonic("");
        g_signal_connect_data(button, "clicked", G_CALLBACK(onClicked), signalData(session, w.control), freeSignal,
                              GConnectFlags(0));
        if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            gtk_widget_set_can_default(button, TRUE);
            // The template's default push button becomes the window's default widget.
            gtk_window_set_default(GTK_WINDOW(session.window), button);
        }
        return button;
    }
    case ControlKind::CheckBox: {
        GtkWidget * box = (style & BS_PUSHLIKE) ? gtk_toggle_button_new_with_mnemonic("")
                                                : gtk_check_button_new_with_mnemonic("");
        g_signal_connect_data(box, "toggled", G_CALLBACK(onToggled), signalData(session, w.control), freeSignal,
                              GConnectFlags(0));
        return box;
    }
    case ControlKind::RadioButton: {
        // A new group starts at WS_GROUP; its hidden member lets it show none checked.
        if ((style & WS_GROUP) || !*lastNone) {
            *lastNone = gtk_radio_button_new(nullptr);
            // The hidden member is never put on the window, so a reference is sunk to keep it
            // alive until runModal releases it.
            g_object_ref_sink(*lastNone);
            session.hidden.push_back(*lastNone);
        }
        GtkWidget * radio = gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(*lastNone), "");
        w.noneRadio = *lastNone;
        g_signal_connect_data(radio, "toggled", G_CALLBACK(onToggled), signalData(session, w.control), freeSignal,
                              GConnectFlags(0));
        return radio;
    }
    case ControlKind::GroupBox:
        return gtk_frame_new(nullptr);
    case ControlKind::Static: {
        GtkWidget * label = gtk_label_new(nullptr);
        // The low two style bits give the alignment; anything other than SS_CENTER or SS_RIGHT is
        // left-aligned.
        DWORD const align = style & 3;
        gtk_label_set_xalign(GTK_LABEL(label), align == SS_CENTER ? 0.5f : align == SS_RIGHT ? 1.0f : 0.0f);
        gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        return label;
    }
    case ControlKind::Edit: {
        GtkWidget * entry = gtk_entry_new();
        gtk_editable_set_editable(GTK_EDITABLE(entry), (style & ES_READONLY) ? FALSE : TRUE);
        g_signal_connect_data(entry, "changed", G_CALLBACK(onEdited), signalData(session, w.control), freeSignal,
                              GConnectFlags(0));
        return entry;
    }
    case ControlKind::ComboBox: {
        GtkWidget * combo = gtk_combo_box_text_new();
        g_signal_connect_data(combo, "changed", G_CALLBACK(onChanged), signalData(session, w.control), freeSignal,
                              GConnectFlags(0));
        return combo;
    }
    case ControlKind::Other:
        break;
    }
    // Unknown control kinds get no widget and are left out of the window.
    return nullptr;
}

// A long entry (an adapter's name) is cut short with an ellipsis: the list
// keeps the template's width instead of widening the dialog.
void keepWidth(GtkWidget * combo, int width) {
    // Pixels kept for the drop-down arrow; the cell gets at least 1 pixel even when the combo is
    // narrower than that.
    int const arrow = 48;  // the button's arrow and padding
    GList * cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(combo));
    for (GList * i = cells; i; i = i->next) {
        g_object_set(i->data, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
        gtk_cell_renderer_set_fixed_size(GTK_CELL_RENDERER(i->data), std::max(1, width - arrow), -1);
    }
    g_list_free(cells);
}

void buildWindow(Session & session) {
    HWND dialog = session.dialog;
    session.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow * window = GTK_WINDOW(session.window);
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_deletable(window, (GetWindowLongW(dialog, GWL_STYLE) & WS_SYSMENU) ? TRUE : FALSE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    // A nested dialog is transient for the innermost open one; the first one goes over the
    // program's own toolkit window when its owner has one.
    if (!gSessions.empty())
        gtk_window_set_transient_for(window, GTK_WINDOW(gSessions.back()->window));
    else if (void * owner = win32::desktop::toolkitWindowOf(GetParent(dialog)))
        gtk_window_set_transient_for(window, GTK_WINDOW(owner));  // modal to the program's window
    g_signal_connect(session.window, "delete-event", G_CALLBACK(onDelete), &session);
    g_signal_connect(session.window, "key-press-event", G_CALLBACK(onKey), &session);
    win32::desktop::applyIcon(session.window, dialog);

    double const scale = scaleFor(session.window, dialog);
    GtkWidget * fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(session.window), fixed);
    RECT client;
    GetClientRect(dialog, &client);
    // The client area, in dialog pixels, times the scale gives the fixed layout's size.
    gtk_widget_set_size_request(fixed, static_cast<int>(client.right * scale), static_cast<int>(client.bottom * scale));

    GtkWidget * lastNone = nullptr;
    for (HWND control : dialogControls(dialog)) {
        Widget w;
        w.control = control;
        w.id = GetDlgCtrlID(control);
        w.kind = controlKind(control);
        w.widget = makeWidget(session, w, &lastNone);
        if (!w.widget) continue;
        RECT r;
        GetWindowRect(control, &r);
        POINT origin = {r.left, r.top};
        // Controls are placed at their pixel position in the dialog's client area, multiplied by
        // the same scale as the sizes.
        ScreenToClient(dialog, &origin);
        int const width = static_cast<int>((r.right - r.left) * scale);
        // A combo box's template height includes its list; it takes its own height.
        int const height = w.kind == ControlKind::ComboBox ? -1 : static_cast<int>((r.bottom - r.top) * scale);
        gtk_widget_set_size_request(w.widget, width, height);
        if (w.kind == ControlKind::ComboBox) keepWidth(w.widget, width);
        gtk_fixed_put(GTK_FIXED(fixed), w.widget, static_cast<int>(origin.x * scale),
                      static_cast<int>(origin.y * scale));
        session.widgets.push_back(w);
    }
    gtk_widget_show_all(session.window);
}

class GtkHost : public DialogHost {
public:
    void runModal(HWND dialog) override {
        installStyle();
        Session session;
        session.dialog = dialog;
        session.loop = g_main_loop_new(nullptr, FALSE);
        buildWindow(session);
        // Pushed before the first pump, so message boxes and nested dialogs opened from posted
        // messages find this window as their parent.
        gSessions.push_back(&session);
        pumpMessages(dialog);
        // A dialog that ended while its pending messages were pumped never enters the loop.
        refresh(session);
        g_timeout_add(50, onTick, &session);
        g_timeout_add(200, onShown, &session);
        if (!session.ended) g_main_loop_run(session.loop);
        // Both timers carry the session's address; all of them are removed before the session on
        // this stack frame goes away.
        while (g_source_remove_by_user_data(&session)) {
        }
        // The session leaves the list before its window is destroyed.
        gSessions.pop_back();
        gtk_widget_destroy(session.window);
        for (GtkWidget * radio : session.hidden) {
            gtk_widget_destroy(radio);
            g_object_unref(radio);
        }
        g_main_loop_unref(session.loop);
        // Let the toolkit take the window off the screen before going on.
        while (gtk_events_pending()) gtk_main_iteration();
    }

    int messageBox(HWND, std::wstring const & text, std::wstring const & caption, UINT type) override {
        GtkMessageType kind = GTK_MESSAGE_OTHER;
        char const * icon = nullptr;
        // Only the icon bits choose the look; a box without an icon gets GTK_MESSAGE_OTHER and no
        // image.
        switch (type & MB_ICONMASK) {
        case MB_ICONHAND: kind = GTK_MESSAGE_ERROR; icon = "dialog-error"; break;
        case MB_ICONEXCLAMATION: kind = GTK_MESSAGE_WARNING; icon = "dialog-warning"; break;
        case MB_ICONQUESTION: kind = GTK_MESSAGE_QUESTION; icon = "dialog-question"; break;
        case MB_ICONASTERISK: kind = GTK_MESSAGE_INFO; icon = "dialog-information"; break;
        default: break;
        }
        // The owner argument is not used; the box goes over the innermost open dialog, or none.
        GtkWindow * parent = gSessions.empty() ? nullptr : GTK_WINDOW(gSessions.back()->window);
        GtkWidget * box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, kind, GTK_BUTTONS_NONE, "%s",
                                                 narrow(text).c_str());
        // The toolkit's message dialogs no longer show their kind's image by
        // themselves; the box's icon is what the person sees first.
        if (icon) {
            // Themes of late may carry only the symbolic picture.
            std::string name = icon;
            if (!gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), icon)) name += "-symbolic";
            GtkWidget * image = gtk_image_new_from_icon_name(name.c_str(), GTK_ICON_SIZE_DIALOG);
            G_GNUC_BEGIN_IGNORE_DEPRECATIONS
            gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(box), image);
            G_GNUC_END_IGNORE_DEPRECATIONS
            gtk_widget_show(image);
        }
        gtk_window_set_title(GTK_WINDOW(box), narrow(caption).c_str());
        static int const buttons[][3] = {
            {IDOK, 0, 0},          {IDOK, IDCANCEL, 0},     {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
            {IDYES, IDNO, 0},      {IDRETRY, IDCANCEL, 0},  {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
        };
        static char const * const names[] = {"",       "_OK",  "_Cancel", "_Abort",     "_Retry",   "_Ignore",
                                             "_Yes",   "_No",  "",        "",           "_Try Again", "_Continue"};
        UINT kindOfBox = type & MB_TYPEMASK;
        if (kindOfBox > 6) kindOfBox = 0;
        bool hasCancel = false;
        for (int answer : buttons[kindOfBox]) {
            if (!answer) continue;
            // A zero in a row means no button; the rest are added in order with their answer as
            // the response id, which also indexes the label.
            gtk_dialog_add_button(GTK_DIALOG(box), names[answer], answer);
            hasCancel = hasCancel || answer == IDCANCEL;
        }
        int const fallback = defaultMessageBoxAnswer(type);
        // Enter picks the same answer as on the headless host.
        gtk_dialog_set_default_response(GTK_DIALOG(box), fallback);
        int response = gtk_dialog_run(GTK_DIALOG(box));
        gtk_widget_destroy(box);
        while (gtk_events_pending()) gtk_main_iteration();
        // Closing the box is Cancel where there is one, else its only answer.
        if (response < 0) response = hasCancel ? IDCANCEL : buttons[kindOfBox][0];
        return response;
    }
};

// Only dialogs shown at the moment are found; a finished run has already left the list.
Session * sessionOf(HWND dialog) {
    for (Session * session : gSessions)
        if (session->dialog == dialog) return session;
    return nullptr;
}

Widget * widgetOf(HWND dialog, int id) {
    Session * session = sessionOf(dialog);
    if (!session) return nullptr;
    for (Widget & w : session->widgets)
        if (w.id == id) return &w;
    return nullptr;
}

}  // namespace

DialogHost * desktopHost() {
    // Decided once: with neither DISPLAY nor WAYLAND_DISPLAY set, or GTK failing to start, the
    // host stays null for the rest of the process.
    static GtkHost * host = [] () -> GtkHost * {
        char const * x11 = std::getenv("DISPLAY");
        char const * wayland = std::getenv("WAYLAND_DISPLAY");
        bool const display = (x11 && *x11) || (wayland && *wayland);
        if (!display || !gtk_init_check(nullptr, nullptr)) return nullptr;
        text::shareFontconfig();
        return new GtkHost;
    }();
    return host;
}

}  // namespace dialogs

namespace testing {
namespace desktop {

bool available() { return dialogs::desktopHost() != nullptr; }

void whenShown(std::function<void(HWND dialog)> callback) {
    std::lock_guard<std::mutex> guard(dialogs::gShownLock);
    dialogs::gWhenShown = std::move(callback);
}

bool click(HWND dialog, int id) {
    dialogs::Widget * w = dialogs::widgetOf(dialog, id);
    // Only a shown widget that takes input can be clicked.
    if (!w || !GTK_IS_BUTTON(w->widget) || !gtk_widget_get_mapped(w->widget) ||
        !gtk_widget_is_sensitive(w->widget))
        return false;
    // This emits the clicked signal; a check box or radio button toggles from it and reaches
    // onToggled.
    gtk_button_clicked(GTK_BUTTON(w->widget));
    return true;
}

bool choose(HWND dialog, int id, int index) {
    dialogs::Widget * w = dialogs::widgetOf(dialog, id);
    // The index is checked against the entries the widget last showed, not the control's current
    // list.
    if (!w || !GTK_IS_COMBO_BOX(w->widget) || !gtk_widget_get_mapped(w->widget) ||
        !gtk_widget_is_sensitive(w->widget) || index < 0 || index >= static_cast<int>(w->items.size()))
        return false;
    // The changed signal reaches onChanged, which sends the choice on to the control.
    gtk_combo_box_set_active(GTK_COMBO_BOX(w->widget), index);
    return true;
}

bool saveScreenshot(HWND dialog, std::string const & path) {
    dialogs::Session * session = dialogs::sessionOf(dialog);
    if (!session) return false;
    while (gtk_events_pending()) gtk_main_iteration();
    GdkWindow * window = gtk_widget_get_window(session->window);
    if (!window) return false;
    GdkPixbuf * picture =
        gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window));
    if (!picture) return false;
    gboolean const saved = gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(picture);
    return saved;
}

std::wstring shownText(HWND dialog, int id) {
    // Id 0 stands for the window title.
    if (id == 0) {
        dialogs::Session * session = dialogs::sessionOf(dialog);
        char const * title = session ? gtk_window_get_title(GTK_WINDOW(session->window)) : nullptr;
        return win32::widen(title ? title : "");
    }
    dialogs::Widget * w = dialogs::widgetOf(dialog, id);
    if (!w) return std::wstring();
    if (GTK_IS_LABEL(w->widget)) return win32::widen(gtk_label_get_text(GTK_LABEL(w->widget)));
    // Button labels carry GTK mnemonic marks, so they are converted back to plain text; a label's
    // own text already comes without them.
    if (GTK_IS_BUTTON(w->widget)) return dialogs::plainText(gtk_button_get_label(GTK_BUTTON(w->widget)));
    if (GTK_IS_COMBO_BOX_TEXT(w->widget)) {
        gchar * active = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(w->widget));
        std::wstring text = win32::widen(active ? active : "");
        g_free(active);
        return text;
    }
    if (GTK_IS_ENTRY(w->widget)) return win32::widen(gtk_entry_get_text(GTK_ENTRY(w->widget)));
    return std::wstring();
}

}  // namespace desktop
}  // namespace testing
}  // namespace platform
