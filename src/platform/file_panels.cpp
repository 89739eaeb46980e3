// The open and save panels: the desktop's own file chooser, asked through
// the XDG desktop portal over the session bus (GNOME's or KDE's, whichever
// the desktop runs), else zenity when it is installed, else none: then, and
// in a run without a display, a panel answers cancelled at once.
#include <dbus/dbus.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/base/console.h"
#include "core/values/ref_string.h"
#include "platform/file_panels.h"
#include "platform/platform_services.h"

// The spawned zenity is given this process's environment, so it sees the same DISPLAY,
// WAYLAND_DISPLAY and PATH.
extern char** environ;

namespace {

// The portal's bus name, object path and interface; OpenFile or SaveFile is called on this
// interface.
constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kFileChooser = "org.freedesktop.portal.FileChooser";

// Set after the first "no file chooser" message so it is printed once; FilePanels_Reset clears it.
bool g_toldNoChooser = false;

// A panel's request; every text may be null.
struct PanelRequest {
    // Picks SaveFile over OpenFile for the portal, and adds --save and --confirm-overwrite for
    // zenity.
    bool save;
    // Text of the form "description|patterns|description|patterns", the patterns separated by ';'.
    const char* filter;
    // Suggested file name; the portal gets it only for a save panel, while zenity appends it to
    // the starting folder for either kind.
    const char* name;
    const char* folder;
    const char* title;
};

// The filter's (description, patterns) pairs; a description without
// patterns is dropped.
std::vector<std::pair<std::string, std::vector<std::string>>> FilterPairs(const char* filter) {
    std::vector<std::pair<std::string, std::vector<std::string>>> pairs;
    if (filter == nullptr) return pairs;
    const std::vector<std::string> pieces = Platform_SplitText(filter, '|');
    // Odd-indexed pieces are patterns and the piece before each is its description; a trailing
    // description with no partner is skipped by the loop bound. "Images|*.png;*.jpg|All|" gives
    // one pair, (Images, [*.png, *.jpg]), since All has no non-empty pattern.
    for (size_t i = 1; i < pieces.size(); i += 2) {
        std::vector<std::string> patterns;
        for (std::string& one : Platform_SplitText(pieces[i], ';'))
            if (!one.empty()) patterns.push_back(std::move(one));
        if (!patterns.empty()) pairs.emplace_back(pieces[i - 1], patterns);
    }
    return pairs;
}

// The path of a file URI ("file:///a%20b" gives "/a b"); empty for another.
std::string PathOfFileUri(const char* uri) {
    // Null or anything but a file URI gives an empty path, which callers treat as nothing chosen.
    if (uri == nullptr || std::strncmp(uri, "file://", 7) != 0) return {};
    std::string path;
    for (const char* p = uri + 7; *p != '\0'; ++p) {
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        // A '%' is decoded only when two hex digits follow; if p[1] is the terminating zero, hex
        // returns -1 and p[2] is never read. A bad escape like "%zz" is kept as written.
        if (*p == '%' && hex(p[1]) >= 0 && hex(p[2]) >= 0) {
            path += static_cast<char>(hex(p[1]) * 16 + hex(p[2]));
            p += 2;
        } else {
            path += *p;
        }
    }
    return path;
}

// ---- the portal

void AppendString(DBusMessageIter* iter, const char* text) {
    // libdbus takes the address of the string pointer for a string argument, hence &text.
    dbus_message_iter_append_basic(iter, DBUS_TYPE_STRING, &text);
}

// Adds one key-to-variant entry to an a{sv} dict; value points at the value in the form
// append_basic wants, so a string option passes a pointer to its char pointer.
void AppendOption(DBusMessageIter* dict, const char* key, int type, const char* signature,
                  const void* value) {
    DBusMessageIter entry, variant;
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    AppendString(&entry, key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
    dbus_message_iter_append_basic(&variant, type, value);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(dict, &entry);
}

void AppendFilters(DBusMessageIter* dict, const char* filter) {
    const auto pairs = FilterPairs(filter);
    // With no usable filter the "filters" option is left out rather than sent empty.
    if (pairs.empty()) return;
    DBusMessageIter entry, variant, list;
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    AppendString(&entry, "filters");
    // The portal's filter list: each struct is a description and a list of (kind, pattern) pairs.
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "a(sa(us))", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "(sa(us))", &list);
    for (const auto& [description, patterns] : pairs) {
        DBusMessageIter one, globs;
        dbus_message_iter_open_container(&list, DBUS_TYPE_STRUCT, nullptr, &one);
        AppendString(&one, description.c_str());
        dbus_message_iter_open_container(&one, DBUS_TYPE_ARRAY, "(us)", &globs);
        for (const std::string& pattern : patterns) {
            DBusMessageIter glob;
            const dbus_uint32_t kind = 0; // a glob pattern
            dbus_message_iter_open_container(&globs, DBUS_TYPE_STRUCT, nullptr, &glob);
            dbus_message_iter_append_basic(&glob, DBUS_TYPE_UINT32, &kind);
            AppendString(&glob, pattern.c_str());
            dbus_message_iter_close_container(&globs, &glob);
        }
        // Containers close innermost first, each on the iterator it was opened from, mirroring the
        // order of the opens.
        dbus_message_iter_close_container(&one, &globs);
        dbus_message_iter_close_container(&list, &one);
    }
    dbus_message_iter_close_container(&variant, &list);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(dict, &entry);
}

// The folder as the portal takes it: the path's bytes and a zero byte.
void AppendFolder(DBusMessageIter* dict, const char* folder) {
    DBusMessageIter entry, variant, bytes;
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    AppendString(&entry, "current_folder");
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "ay", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "y", &bytes);
    const auto* p = reinterpret_cast<const unsigned char*>(folder);
    // The length counts the terminating zero, so "/home/a" sends 8 bytes.
    dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &p,
                                         static_cast<int>(std::strlen(folder) + 1));
    dbus_message_iter_close_container(&variant, &bytes);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(dict, &entry);
}

// The first URI of a Response's results, as a path.
std::string ChosenPath(DBusMessage* response) {
    DBusMessageIter iter;
    // A Response carries a uint32 code then an a{sv} results dict; anything else gives an empty
    // path.
    if (!dbus_message_iter_init(response, &iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_UINT32)
        return {};
    dbus_uint32_t code = 1;
    dbus_message_iter_get_basic(&iter, &code);
    // Only code 0 counts as a choice; any other code, including the starting 1 if nothing is read,
    // gives an empty path.
    if (code != 0 || !dbus_message_iter_next(&iter) ||
        dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY)
        return {};
    DBusMessageIter dict;
    dbus_message_iter_recurse(&iter, &dict);
    // Entries are scanned for the "uris" key; other keys and malformed entries are skipped.
    for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&dict)) {
        DBusMessageIter entry, variant, uris;
        dbus_message_iter_recurse(&dict, &entry);
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        if (std::strcmp(key, "uris") != 0 || !dbus_message_iter_next(&entry) ||
            dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT)
            continue;
        dbus_message_iter_recurse(&entry, &variant);
        if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY) continue;
        dbus_message_iter_recurse(&variant, &uris);
        // An empty uris array has no string here, so the scan moves on.
        if (dbus_message_iter_get_arg_type(&uris) != DBUS_TYPE_STRING) continue;
        const char* uri = nullptr;
        dbus_message_iter_get_basic(&uris, &uri);
        // Only the first URI is used; a non-file URI gives an empty path, which the caller counts
        // as cancelled.
        return PathOfFileUri(uri);
    }
    return {};
}

// NoChooser means this route could not show a panel and the next may be tried; Cancelled means the
// route was reached, so no other is tried.
enum class PanelAnswer { Chosen, Cancelled, NoChooser };

PanelAnswer AskPortal(const PanelRequest& request, std::string& chosen) {
    // The address is read afresh each time (libdbus would keep the first
    // one it saw for the whole process).
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || address[0] == '\0') return PanelAnswer::NoChooser;
    DBusError error;
    dbus_error_init(&error);
    // A private connection can be closed when done, which libdbus does not allow for shared ones;
    // dbus_bus_register still gives it the unique name needed to call the portal.
    DBusConnection* bus = dbus_connection_open_private(address, &error);
    if (bus != nullptr && !dbus_bus_register(bus, &error)) {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
        bus = nullptr;
    }
    if (bus == nullptr) {
        dbg_csol->Output("The session bus could not be reached: %s\n",
                         error.message != nullptr ? error.message : "");
        dbus_error_free(&error);
        return PanelAnswer::NoChooser;
    }
    // With exit-on-disconnect off, a dropped bus only makes dbus_connection_read_write return
    // false in the wait below.
    dbus_connection_set_exit_on_disconnect(bus, false);
    // The match is added before the call so a Response sent soon after the reply is not missed.
    dbus_bus_add_match(bus, "type='signal',interface='org.freedesktop.portal.Request',member='Response'",
                       nullptr);

    static unsigned serial = 0;
    // The process id and a counter make each handle_token distinct, so the Request path, and the
    // Response matched on it, belong to this call.
    const std::string token = "corvane" + std::to_string(getpid()) + "_" + std::to_string(++serial);
    DBusMessage* call = dbus_message_new_method_call(kPortalName, kPortalPath, kFileChooser,
                                                     request.save ? "SaveFile" : "OpenFile");
    DBusMessageIter iter, dict;
    dbus_message_iter_init_append(call, &iter);
    // The first argument is the parent window identifier, sent empty; the title follows.
    AppendString(&iter, "");
    AppendString(&iter, request.title != nullptr ? request.title : "");
    dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "{sv}", &dict);
    const char* tokenText = token.c_str();
    AppendOption(&dict, "handle_token", DBUS_TYPE_STRING, "s", &tokenText);
    const dbus_bool_t modal = true;
    AppendOption(&dict, "modal", DBUS_TYPE_BOOLEAN, "b", &modal);
    AppendFilters(&dict, request.filter);
    if (request.save && request.name != nullptr)
        AppendOption(&dict, "current_name", DBUS_TYPE_STRING, "s", &request.name);
    if (request.folder != nullptr) AppendFolder(&dict, request.folder);
    dbus_message_iter_close_container(&iter, &dict);

    DBusMessage* reply =
        dbus_connection_send_with_reply_and_block(bus, call, DBUS_TIMEOUT_USE_DEFAULT, &error);
    dbus_message_unref(call);
    PanelAnswer answer = PanelAnswer::NoChooser;
    const char* handle = nullptr;
    if (reply != nullptr &&
        dbus_message_get_args(reply, &error, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID)) {
        const std::string handlePath = handle;
        // From here a failure or disconnect counts as cancelled, not as no chooser, since the
        // portal took the request.
        answer = PanelAnswer::Cancelled;
        // The panel is modal: the step waits for the user's answer, or for
        // the bus to go away.
        // Messages that came in with the reply are looked at before waiting.
        for (bool waiting = true; waiting;) {
            DBusMessage* message = dbus_connection_pop_message(bus);
            if (message == nullptr) {
                // Blocks until something arrives; false means the connection is gone, which ends
                // the wait with Cancelled.
                if (!dbus_connection_read_write(bus, -1)) break;
                continue;
            }
            // Other signals, including Responses for other handles, are freed and ignored.
            if (dbus_message_is_signal(message, "org.freedesktop.portal.Request", "Response") &&
                dbus_message_get_path(message) != nullptr && handlePath == dbus_message_get_path(message)) {
                chosen = ChosenPath(message);
                // An empty path, from a non-zero code or a non-file URI, counts as cancelled.
                answer = chosen.empty() ? PanelAnswer::Cancelled : PanelAnswer::Chosen;
                waiting = false;
            }
            dbus_message_unref(message);
        }
    }
    // Reports a failed call or an unreadable handle; in those cases the answer stays NoChooser.
    if (dbus_error_is_set(&error)) dbg_csol->Output("The desktop portal did not answer: %s\n", error.message);
    if (reply != nullptr) dbus_message_unref(reply);
    dbus_error_free(&error);
    // A private connection must be closed before its last unref.
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return answer;
}

// ---- zenity

std::string FindOnPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return {};
    const std::string all = path;
    size_t start = 0;
    for (;;) {
        const size_t end = all.find(':', start);
        std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Empty PATH entries are skipped instead of standing for the current folder.
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + program;
            // Only an executable file is accepted; the first directory that has one wins.
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        if (end == std::string::npos) return {};
        start = end + 1;
    }
}

// Started with an argument vector, never through a shell, so no name or
// filter the game passes is interpreted.
PanelAnswer AskZenity(const PanelRequest& request, std::string& chosen) {
    // zenity is looked up here because posix_spawn, unlike posix_spawnp, uses the path as given.
    const std::string program = FindOnPath("zenity");
    if (program.empty()) return PanelAnswer::NoChooser;
    std::vector<std::string> words = {program, "--file-selection"};
    if (request.save) {
        words.push_back("--save");
        words.push_back("--confirm-overwrite");
    }
    if (request.title != nullptr) words.push_back(std::string("--title=") + request.title);
    std::string start;
    if (request.folder != nullptr) {
        start = request.folder;
        // A slash is added so the name lands inside the folder: folder "/tmp" and name "a.sav"
        // give "/tmp/a.sav".
        if (!start.empty() && start.back() != '/') start += '/';
    }
    if (request.name != nullptr) start += request.name;
    if (!start.empty()) words.push_back("--filename=" + start);
    for (const auto& [description, patterns] : FilterPairs(request.filter)) {
        // Each filter becomes "--file-filter=Images | *.png *.jpg": the description, a bar, then
        // space-separated patterns.
        std::string text = "--file-filter=" + description + " |";
        for (const std::string& pattern : patterns) text += " " + pattern;
        words.push_back(text);
    }
    std::vector<char*> argv;
    // argv points into the strings in words, so words must outlive the spawn.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    // The pipe is close-on-exec so no other child keeps it open; the dup2 action gives zenity an
    // ordinary stdout copy of the write end.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return PanelAnswer::NoChooser;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t child = 0;
    const int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end is closed so read sees end-of-file once zenity exits.
    close(pipeFds[1]);
    if (failed != 0) {
        close(pipeFds[0]);
        return PanelAnswer::NoChooser;
    }
    std::string output;
    char chunk[1024];
    // Reads until end-of-file, retrying reads cut short by a signal; another error stops with what
    // was read.
    for (ssize_t got; (got = read(pipeFds[0], chunk, sizeof chunk)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        output.append(chunk, static_cast<size_t>(got));
    }
    close(pipeFds[0]);
    int status = 0;
    // Waits for zenity so it does not linger as a zombie, retrying when a signal interrupts.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A non-zero exit or an end by signal counts as cancelled.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return PanelAnswer::Cancelled;
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    // Trailing newlines are stripped; output still holding a newline has more than one line and is
    // treated as cancelled.
    if (output.empty() || output.find('\n') != std::string::npos) return PanelAnswer::Cancelled;
    chosen = output;
    return PanelAnswer::Chosen;
}

char* RunPanel(const PanelRequest& request) {
    const char* which = request.save ? "ZQGetSaveFileName" : "ZQGetOpenFileName";
    std::string chosen;
    // Without a display neither route is tried and the answer stays NoChooser.
    const bool hasDisplay = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    PanelAnswer answer = PanelAnswer::NoChooser;
    if (hasDisplay) {
        answer = AskPortal(request, chosen);
        // zenity is tried only when the portal could not be reached; a cancel from the portal is
        // final.
        if (answer == PanelAnswer::NoChooser) answer = AskZenity(request, chosen);
    }
    if (answer == PanelAnswer::NoChooser && !g_toldNoChooser) {
        g_toldNoChooser = true;
        dbg_csol->Output(
            "No file chooser is available here (no desktop portal, no zenity, or no display): file "
            "panels answer cancelled\n");
    }
    // Any path left by a route that did not choose is cleared, so the log and the return agree.
    if (answer != PanelAnswer::Chosen) chosen.clear();
    dbg_csol->Output("%s return = %s\n", which, chosen.c_str());
    // Null means cancelled or no chooser; otherwise the caller gets ZQStrDup's result.
    return chosen.empty() ? nullptr : ZQStrDup(chosen.c_str());
}

} // namespace

char* Platform_OpenFilePanel(const char* filter, const char* name, const char* folder, const char* title) {
    return RunPanel({false, filter, name, folder, title});
}

char* Platform_SaveFilePanel(const char* filter, const char* name, const char* folder, const char* title) {
    return RunPanel({true, filter, name, folder, title});
}

// Lets the next missing chooser be reported again.
void FilePanels_Reset() {
    g_toldNoChooser = false;
}
