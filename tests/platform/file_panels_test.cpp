// The file panels: the desktop portal's file chooser (a fake portal on a
// private session bus), zenity (a fake one on PATH), and none at all; a path
// chosen in an open panel becomes readable.
#include <gtest/gtest.h>

#include <dbus/dbus.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "console_capture.h"
#include "core/base/memory_manager.h"
#include "core/os/load_save.h"
#include "core/values/zq_rvalue.h"
#include "function_call.h"
#include "library/interaction_builtins.h"
#include "platform/file_panels.h"
#include "temp_save_area.h"
#include "test_values.h"

namespace {

// Sets or clears an environment variable for one test.
class ScopedEnv {
public:
    // Remembers any earlier value before changing it, so the destructor can put it back. A null
    // value unsets the variable for the object's lifetime.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Restores the earlier value, or unsets the variable when it had none. The optional keeps "was
    // unset" apart from "was set to an empty string".
    ~ScopedEnv() {
        if (m_old.has_value())
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Reads the whole file as bytes. A missing file gives an empty string, because the stream fails
// and the iterator range is empty.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string TakeText(char* text) {
    std::string copy = text != nullptr ? text : "<none>";
    ZQ_Free(text);
    return copy;
}

// With neither DISPLAY nor WAYLAND_DISPLAY set, both panels return null as a cancel.
// FilePanels_Reset comes first so that the once-only notice can appear in this test's capture. The
// second search starts just past the first hit, so a repeated notice would be found.
TEST(FilePanels, WithoutAnyChooserOrDisplayTheyAnswerCancelledAndSaySoOnce) {
    ScopedEnv display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr);
    ConsoleCapture console;
    FilePanels_Reset();
    EXPECT_EQ(Platform_OpenFilePanel("Text|*.txt", "a.txt", nullptr, nullptr), nullptr);
    EXPECT_EQ(Platform_SaveFilePanel(nullptr, nullptr, nullptr, nullptr), nullptr);
    const std::string text = console.Text();
    const size_t first = text.find("No file chooser");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("No file chooser", first + 1), std::string::npos) << "said once";
}

// A fake zenity comes first on PATH, a display is set and no session bus address exists, so the
// open panel runs zenity. The test checks the exact argument vector it received and that the path
// it printed can then be read.
TEST(FilePanels, ZenityIsStartedWithAnArgumentVectorAndItsPathIsReadable) {
    TempSaveArea area;
    // Both bin and the chosen file sit beside the bundle folder, not inside it. That is why the
    // whitelist check at the end matters.
    const std::string bin = area.Bundle() + "../bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    // The space in the name checks that the answer comes back as one whole path.
    const std::string chosen = area.Bundle() + "../picked file.txt";
    {
        std::ofstream(chosen) << "chosen bytes";
        std::ofstream script(bin + "/zenity");
        // Records each argument on a line of its own, answers the chosen path.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args\"\n"
               << "printf '%s\\n' '" << chosen << "'\n";
    }
    // The script must be executable, or the panel cannot start it.
    ASSERT_EQ(chmod((bin + "/zenity").c_str(), 0700), 0);
    // /usr/bin and /bin stay on PATH so the script's sh, dirname and printf still resolve.
    ScopedEnv path("PATH", (bin + ":/usr/bin:/bin").c_str());
    ScopedEnv display("DISPLAY", ":99"), bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    ConsoleCapture console;

    // The default name holds shell syntax. It arrives in the args file unexpanded, which shows no
    // shell read it. "Images|*.png;*.jpg" becomes one --file-filter with " | " between name and
    // patterns and spaces for semicolons; the folder and name are joined into --filename.
    EXPECT_EQ(
        TakeText(Platform_OpenFilePanel("Images|*.png;*.jpg|All|*.*", "$(touch x).png", "/tmp", "Pick")),
        chosen);
    EXPECT_EQ(ReadAll(bin + "/args"),
              "--file-selection\n--title=Pick\n--filename=/tmp/$(touch x).png\n--file-filter=Images | *.png "
              "*.jpg\n--file-filter=All | *.*\n");

    // Through the built-in, the chosen file can then be read.
    InitInteractionFunctions();
    // The fake always prints the same path, so the built-in answers it too.
    EXPECT_EQ(Text(Call("get_open_filename", {ZQRValue("Text|*.txt"), ZQRValue("")})), chosen);
    int length = 0;
    // A path outside the bundle is readable here only because the panel chose it: once the
    // whitelist is cleared, the same path no longer exists as far as the bundle is concerned.
    char* bytes = LoadSave::ReadBundleFile(chosen.c_str(), &length);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes, static_cast<size_t>(length)), "chosen bytes");
    ZQ_Free(bytes);
    EXPECT_TRUE(LoadSave::BundleFileExists(chosen.c_str()));
    LoadWhitelist_Clear();
    EXPECT_FALSE(LoadSave::BundleFileExists(chosen.c_str())) << "only whitelisted paths outside the bundle";
}

// ---- a fake portal on a private session bus

// dbus-daemon started for the test, stopped by its own process id.
class PrivateBus {
public:
    // --fork makes the daemon detach, so popen's output ends after it prints its address line and
    // then its pid line. On any failure the address stays empty and the test skips.
    PrivateBus() {
        FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (out == nullptr) return;
        char line[512];
        // strtok cuts the trailing newline off the address.
        if (std::fgets(line, sizeof line, out) != nullptr) m_address = std::strtok(line, "\n");
        if (std::fgets(line, sizeof line, out) != nullptr) m_pid = std::atoi(line);
        pclose(out);
    }
    // The forked daemon is not a child that pclose waits for, so it is stopped by its pid, and
    // only when a pid was read.
    ~PrivateBus() {
        if (m_pid > 0) kill(m_pid, SIGTERM);
    }
    const std::string& Address() const { return m_address; }

private:
    std::string m_address;
    int m_pid = 0;
};

// What the fake portal saw in the call: the method name, the title argument, the handle_token
// option and how many filters were passed.
struct PortalSeen {
    std::string method, title, token;
    int filters = 0;
};

// Answers one FileChooser call with `uri`, as the portal does: the request's
// handle in the reply, the answer in a Response signal on that handle.
void ServeOneCall(const std::string& address, const std::string& uri, PortalSeen* seen, bool* ready) {
    // The caller waits for `ready`: it is set on every way out.
    struct Ready {
        bool* flag;
        // Runs on every way out of ServeOneCall, including a failed ASSERT that returns early, so
        // the test thread's wait loop always ends.
        ~Ready() { *flag = true; }
    } readyOnExit{ready};
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_connection_open_private(address.c_str(), &error);
    ASSERT_NE(bus, nullptr) << error.message;
    // Registering on the bus is needed before a name can be requested.
    ASSERT_TRUE(dbus_bus_register(bus, &error));
    // The portal's well-known name is claimed before ready is set, so the panel's call cannot
    // arrive before the name has an owner.
    dbus_bus_request_name(bus, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
    *ready = true;
    // A call that never comes ends the wait after about 20 seconds.
    int polls = 0;
    // Each read_write waits up to 500 ms, and at most 40 polls are made. It also returns false
    // when the connection drops, which ends the loop.
    for (bool done = false; !done && ++polls <= 40 && dbus_connection_read_write(bus, 500);) {
        while (DBusMessage* call = dbus_connection_pop_message(bus)) {
            // Only FileChooser method calls are answered. Anything else, such as the bus's own
            // signals, is just released.
            if (dbus_message_get_type(call) == DBUS_MESSAGE_TYPE_METHOD_CALL &&
                std::strcmp(dbus_message_get_interface(call), "org.freedesktop.portal.FileChooser") == 0) {
                seen->method = dbus_message_get_member(call);
                DBusMessageIter iter, dict;
                // The arguments are a parent window string, the title and an a{sv} options
                // dictionary. The first is skipped, the title is read, then the dictionary is
                // walked.
                dbus_message_iter_init(call, &iter);
                dbus_message_iter_next(&iter);
                const char* title = nullptr;
                dbus_message_iter_get_basic(&iter, &title);
                seen->title = title;
                dbus_message_iter_next(&iter);
                dbus_message_iter_recurse(&iter, &dict);
                for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
                     dbus_message_iter_next(&dict)) {
                    DBusMessageIter entry, variant, list;
                    dbus_message_iter_recurse(&dict, &entry);
                    const char* key = nullptr;
                    dbus_message_iter_get_basic(&entry, &key);
                    dbus_message_iter_next(&entry);
                    dbus_message_iter_recurse(&entry, &variant);
                    if (std::strcmp(key, "handle_token") == 0) {
                        const char* token = nullptr;
                        dbus_message_iter_get_basic(&variant, &token);
                        seen->token = token;
                    } else if (std::strcmp(key, "filters") == 0) {
                        dbus_message_iter_recurse(&variant, &list);
                        for (; dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT;
                             dbus_message_iter_next(&list))
                            ++seen->filters;
                    }
                }
                // The reply carries the request handle; the Response signal is sent on that same
                // path, so the client can match it only by the handle it was given back.
                const std::string handle = "/org/freedesktop/portal/desktop/request/test/" + seen->token;
                const char* handleText = handle.c_str();
                DBusMessage* reply = dbus_message_new_method_return(call);
                dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &handleText, DBUS_TYPE_INVALID);
                dbus_connection_send(bus, reply, nullptr);
                dbus_message_unref(reply);

                // The Response has the signature (u a{sv}). Code 0 means success, and "uris" holds
                // a variant of a string array.
                DBusMessage* response =
                    dbus_message_new_signal(handle.c_str(), "org.freedesktop.portal.Request", "Response");
                DBusMessageIter out, results, entry, variant, uris;
                dbus_message_iter_init_append(response, &out);
                const dbus_uint32_t code = 0;
                dbus_message_iter_append_basic(&out, DBUS_TYPE_UINT32, &code);
                dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "{sv}", &results);
                dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
                const char* key = "uris";
                dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
                dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
                dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
                // The URI is percent-encoded. The test expects the panel to hand back a plain
                // path, with %20 turned into a space.
                const char* uriText = uri.c_str();
                dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &uriText);
                dbus_message_iter_close_container(&variant, &uris);
                dbus_message_iter_close_container(&entry, &variant);
                dbus_message_iter_close_container(&results, &entry);
                dbus_message_iter_close_container(&out, &results);
                dbus_connection_send(bus, response, nullptr);
                dbus_message_unref(response);
                // Flushed before closing, so the signal is not dropped while still queued.
                dbus_connection_flush(bus);
                done = true;
            }
            dbus_message_unref(call);
            if (done) break;
        }
    }
    dbus_error_free(&error);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
}

// Runs OpenFile and then SaveFile against the fake portal. PATH points nowhere, so zenity cannot
// answer in its place.
TEST(FilePanels, TheDesktopPortalAnswersThroughTheSessionBus) {
    PrivateBus daemon;
    if (daemon.Address().empty()) GTEST_SKIP() << "dbus-daemon could not be started";
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", daemon.Address().c_str());
    ScopedEnv display("DISPLAY", ":99"), path("PATH", "/nonexistent");
    ConsoleCapture console;
    const struct {
        bool save;
        const char* method;
    } cases[] = {{false, "OpenFile"}, {true, "SaveFile"}};
    for (const auto& c : cases) {
        PortalSeen seen;
        bool ready = false;
        std::thread portal(ServeOneCall, daemon.Address(), "file:///home/player/my%20save.dat", &seen,
                           &ready);
        while (!ready) std::this_thread::yield();
        char* chosen = c.save ? Platform_SaveFilePanel("Saves|*.dat|All|*.*", "slot.dat", "/tmp", "Keep")
                              : Platform_OpenFilePanel("Saves|*.dat|All|*.*", nullptr, nullptr, "Keep");
        // Joined before seen is read, because the portal thread writes to it.
        portal.join();
        EXPECT_EQ(TakeText(chosen), "/home/player/my save.dat");
        EXPECT_EQ(seen.method, c.method);
        EXPECT_EQ(seen.title, "Keep");
        EXPECT_EQ(seen.filters, 2);
        EXPECT_FALSE(seen.token.empty());
    }
}

} // namespace
