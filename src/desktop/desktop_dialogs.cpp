/*
 * Puts GTK dialogs in place of WebKit's and answers the page from their response signals. One half
 * takes over the script-dialog signal for alert and confirm, the other registers a bridge service
 * that opens a file or folder chooser. Both return to the main loop while the box is still open,
 * so what the answer needs (a reference on the script dialog, a heap copy of the reply) is kept
 * alive until the response handler uses and releases it.
 */
#include "desktop/desktop_dialogs.h"

namespace kelt {
namespace {

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer parent) {
  // FALSE passes the dialog on to WebKit's own handling, which also covers the types refused
  // below, such as prompt; TRUE at the end claims it for the box built here.
  if (webkit_web_view_is_controlled_by_automation(view)) return FALSE;
  const auto type = webkit_script_dialog_get_dialog_type(dialog);
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  const bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  // The page's text goes in as an argument of "%s", so a percent sign in it is shown and not read
  // as a format.
  GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(parent), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                          confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
                                          webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(box), "KELT DUZE");
  // Without this reference WebKit would finish the dialog as soon as the signal handler returns;
  // holding it makes the answer asynchronous.
  webkit_script_dialog_ref(dialog);
  g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* box, int response, gpointer d) {
                     auto* script_dialog = static_cast<WebKitScriptDialog*>(d);
                     // Only a confirm carries an answer, and it must be set before the close,
                     // which lets the page's script go on. Closing the box without a button is not
                     // GTK_RESPONSE_OK, so it counts as Cancel.
                     if (webkit_script_dialog_get_dialog_type(script_dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
                       webkit_script_dialog_confirm_set_confirmed(script_dialog, response == GTK_RESPONSE_OK);
                     webkit_script_dialog_close(script_dialog);
                     webkit_script_dialog_unref(script_dialog);
                     gtk_widget_destroy(GTK_WIDGET(box));
                   }),
                   dialog);
  gtk_widget_show(box);
  return TRUE;
}

}  // namespace

void use_native_script_dialogs(WebKitWebView* view, GtkWindow* parent) {
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), parent);
}

void install_dialog_services(Bridge& bridge, GtkWindow* parent) {
  bridge.add_service("plugin:dialog|open", [parent](const Json& args, const Caller&, Reply reply) {
    const Json options = args.contains("options") && args["options"].is_object() ? args["options"] : Json::object();
    const bool directory = options.value("directory", false);
    const std::string title = options.contains("title") && options["title"].is_string()
                                  ? options["title"].get<std::string>()
                                  : std::string(directory ? "Elegir carpeta" : "Abrir");
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        title.c_str(), parent, directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
        nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), FALSE);
    // The service returns before the user has chosen, so the reply moves to the heap; the response
    // handler calls it once and deletes it.
    auto* pending = new Reply(std::move(reply));
    g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* d, int response, gpointer p) {
                       auto* reply = static_cast<Reply*>(p);
                       // Stays null unless a path was accepted, so cancelling answers null and not
                       // an error.
                       Json chosen;
                       if (response == GTK_RESPONSE_ACCEPT) {
                         if (char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
                           chosen = path;
                           g_free(path);
                         }
                       }
                       (*reply)(chosen);
                       delete reply;
                       g_object_unref(d);
                     }),
                     pending);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  });
}

}  // namespace kelt
