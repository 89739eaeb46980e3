// Asynchronous buffer saves and loads (see buffer_async.h). What must stay
// true:
// - at most one of the two pending lists holds files: a group saves or loads,
//   never both;
// - a save copies its bytes when it is asked for, after checking the index
//   and the range, so the file holds what the buffer held then and nothing
//   outside the buffer is ever read;
// - a load names its buffer by index and serial and looks it up when it runs;
//   deleting the buffer meanwhile, by script or by any other subsystem, leaves
//   the load nothing to write into (a new buffer in the slot is not it), and
//   it reports status 0;
// - paths are built as strings, of any length the file service accepts.
//
// [SECTION] pending state and reset
// [SECTION] requests: start, file work, result map
// [SECTION] built-ins
#include "library/buffer_async.h"

#include <cstring>
#include <utility>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/os/load_save.h"
#include "core/values/arguments.h"
#include "core/values/buffer_table.h"
#include "data/ds_map.h"
#include "data/ds_tables.h"

// ---------------------------------------------------------------------------
// [SECTION] pending state and reset

std::unique_ptr<SAsyncBuffer> g_pAsyncSaveBuffers;
std::unique_ptr<SAsyncBuffer> g_pAsyncLoadBuffers;
std::unique_ptr<std::string> g_pAsyncGroup;

std::string g_SaveSubTitle;
std::string g_SaveSlotTitle;
bool g_ShowSaveDialogs = true;
int g_PadSaveIndex = -1;
int g_SaveSlotSize = -1;
int g_PSNOutofspaceMessage = 0;

void BufferAsync_Reset() {
    g_pAsyncSaveBuffers.reset();
    g_pAsyncLoadBuffers.reset();
    g_pAsyncGroup.reset();
    g_SaveSubTitle.clear();
    g_SaveSlotTitle.clear();
    g_ShowSaveDialogs = true;
    g_PadSaveIndex = -1;
    g_SaveSlotSize = -1;
    g_PSNOutofspaceMessage = 0;
}

namespace {

constexpr const char* kDefaultGroup = "default";

// Puts a new node in front of a pending list.
SAsyncBuffer& PushFront(std::unique_ptr<SAsyncBuffer>& head) {
    auto node = std::make_unique<SAsyncBuffer>();
    node->next = std::move(head);
    head = std::move(node);
    return *head;
}

// ---------------------------------------------------------------------------
// [SECTION] requests: start, file work, result map

std::string InGroup(const std::string& group, const std::string& name) {
    return group.empty() ? name : group + "/" + name;
}

// The whole file from the save area when it is there (*settled: no other
// place is tried, even when the read fails), else from the bundle; null when
// neither gave it.
char* ReadFromEither(const std::string& name, int* length, bool* settled) {
    if (LoadSave::SaveFileExists(name.c_str())) {
        *settled = true;
        return LoadSave::ReadSaveFile(name.c_str(), length);
    }
    return LoadSave::ReadBundleFile(name.c_str(), length);
}

bool SaveOne(const std::string& group, const SAsyncBuffer& file) {
    return LoadSave::WriteFile(InGroup(group, file.name).c_str(), file.data.data(),
                               static_cast<int>(file.data.size()));
}

// The group's folder first, then the name alone. Whatever the buffer's type,
// it grows to take the file.
bool LoadOne(const std::string& group, const SAsyncBuffer& file) {
    IBuffer* buffer = GetIBuffer(file.buffer);
    // Deleted since the load was asked for (and perhaps replaced).
    if (buffer == nullptr || BufferTable_Serial(file.buffer) != file.bufferSerial) return false;
    int length = 0;
    bool settled = false;
    char* bytes = ReadFromEither(InGroup(group, file.name), &length, &settled);
    if (bytes == nullptr && !settled) bytes = ReadFromEither(file.name, &length, &settled);
    if (bytes == nullptr) return false;
    IBuffer::CopyMemoryToBuffer(buffer, reinterpret_cast<unsigned char*>(bytes), length, 0, file.size,
                                file.offset, true, false, false);
    ZQ_Free(bytes);
    return true;
}

// Only the newest file of a load may come from the bundle when the others
// come from the save area: the first file found in the bundle, counted from
// the newest, must be the newest.
bool BundleMixIsAllowed(const SAsyncBuffer* files) {
    int count = 0;
    int bundleFiles = 0;
    for (const SAsyncBuffer* file = files; file != nullptr; file = file->next.get()) {
        ++count;
        dbg_csol->Output("LOAD: checking file %s\n", file->name.c_str());
        if (LoadSave::BundleFileExists(file->name.c_str())) {
            bundleFiles = 1;
            break;
        }
    }
    dbg_csol->Output("LOAD: numFiles %d, numBundleFiles %d\n", count, bundleFiles);
    return bundleFiles == 0 || count == 1;
}

} // namespace

int KickAsyncBuffer(bool save, std::unique_ptr<SAsyncBuffer> files, const char* group, bool fromGroup) {
    if (!save && !BundleMixIsAllowed(files.get())) {
        ZQError("Do not mix buffer loads from bundle and savedata in one group.");
        return -1;
    }
    auto request = std::make_unique<ASYNC_SAVE_LOAD_REQ_CONTEXT>();
    request->m_pFiles = std::move(files);
    request->m_group = group != nullptr ? group : "";
    request->m_save = save;
    request->m_fromGroup = fromGroup;
    request->m_pProcess = &ASYNC_SAVE_LOAD_REQ_CONTEXT::Process;
    request->m_pResult = &AsyncSaveLoadCreateUpdateMap;
    return Async_QueueRequest(std::move(request));
}

// A file that fails does not stop the others; it only clears the status.
void ASYNC_SAVE_LOAD_REQ_CONTEXT::Process(HTTP_REQ_CONTEXT* entry) {
    auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(entry);
    if (request->m_state == ASYNC_STATE_COMPLETE) return;
    for (const SAsyncBuffer* file = request->m_pFiles.get(); file != nullptr; file = file->next.get()) {
        const bool done =
            request->m_save ? SaveOne(request->m_group, *file) : LoadOne(request->m_group, *file);
        if (!done) request->m_saveStatus = 0;
    }
    request->m_state = ASYNC_STATE_COMPLETE;
}

int AsyncSaveLoadCreateUpdateMap(HTTP_REQ_CONTEXT* entry, void*, int* mapId) {
    const auto* request = static_cast<const ASYNC_SAVE_LOAD_REQ_CONTEXT*>(entry);
    const int map =
        CreateDsMap(3, "id", static_cast<double>(request->m_id), static_cast<const char*>(nullptr), "status",
                    static_cast<double>(request->m_saveStatus), static_cast<const char*>(nullptr), "error",
                    static_cast<double>(request->m_error), static_cast<const char*>(nullptr));
    if (mapId != nullptr) *mapId = map;
    return ASYNC_SAVE_LOAD;
}

// ---------------------------------------------------------------------------
// [SECTION] built-ins

namespace {

constexpr const char* kMixing = "mixing async save and loads in the same group";

// Outside a group a queued file starts its request at once, in the folder
// "default"; inside one it waits for buffer_async_group_end (result -1).
void StartUnlessGrouped(RValue& result, bool save, std::unique_ptr<SAsyncBuffer>& pending) {
    if (g_pAsyncGroup) return;
    const int id = KickAsyncBuffer(save, std::move(pending), kDefaultGroup, false);
    pending.reset();
    ZQSetResultReal(result, id);
}

bool NameHasSeparator(const char* name) {
    return std::strpbrk(name, " \t\r\n\\/") != nullptr;
}

} // namespace

// A negative size means the rest of the buffer from the offset, as in every
// other range operation. A range that leaves the buffer is refused before a
// byte is read, and nothing is queued.
BUILTIN(F_BUFFER_Save_Async) {
    ZQSetResultReal(result, -1);
    if (g_pAsyncLoadBuffers) {
        ZQError("%s", kMixing);
        return;
    }
    const int index = ZQGetInt32(args, 0);
    const char* name = ZQGetString(args, 1);
    const int offset = ZQGetInt32(args, 2);
    int size = ZQGetInt32(args, 3);
    const IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr) {
        Error_Show_Action("Illegal Buffer Index", false);
        return;
    }
    if (offset >= 0 && offset <= buffer->Size() && size < 0) size = buffer->Size() - offset;
    if (offset < 0 || offset > buffer->Size() || size < 0 ||
        static_cast<int64_t>(offset) + size > static_cast<int64_t>(buffer->Size())) {
        Error_Show_Action("buffer_save_async: offset and size lie outside the buffer", false);
        return;
    }
    SAsyncBuffer& file = PushFront(g_pAsyncSaveBuffers);
    file.name = name != nullptr ? name : "";
    file.data.assign(buffer->Data() + offset, buffer->Data() + offset + size);
    file.size = size;
    file.offset = offset;
    StartUnlessGrouped(result, true, g_pAsyncSaveBuffers);
}

// The buffer is looked up when the load runs: a bad index, or a buffer deleted
// since, then fails that file.
BUILTIN(F_BUFFER_Load_Async) {
    ZQSetResultReal(result, -1);
    if (g_pAsyncSaveBuffers) {
        ZQError("%s", kMixing);
        return;
    }
    SAsyncBuffer& file = PushFront(g_pAsyncLoadBuffers);
    file.buffer = ZQGetInt32(args, 0);
    file.bufferSerial = BufferTable_Serial(file.buffer);
    const char* name = ZQGetString(args, 1);
    file.name = name != nullptr ? name : "";
    file.offset = ZQGetInt32(args, 2);
    file.size = ZQGetInt32(args, 3);
    StartUnlessGrouped(result, false, g_pAsyncLoadBuffers);
}

// The name becomes a folder of the save area: no blanks, no separators.
BUILTIN(F_BUFFER_Async_Group_Begin) {
    if (g_pAsyncGroup) {
        ZQError("only one buffer group at a time");
        return;
    }
    const char* name = ZQGetString(args, 0);
    if (name == nullptr) name = "";
    if (NameHasSeparator(name)) {
        ZQError("Group name should not contain whitespace or slash characters.");
        return;
    }
    g_pAsyncGroup = std::make_unique<std::string>(name);
}

BUILTIN(F_BUFFER_Async_Group_End) {
    ZQSetResultReal(result, -1);
    if (!g_pAsyncGroup) {
        ZQError("no matching buffer_group_begin");
        return;
    }
    const std::unique_ptr<std::string> group = std::move(g_pAsyncGroup); // closed in every case from here
    if (g_pAsyncLoadBuffers)
        ZQSetResultReal(result, KickAsyncBuffer(false, std::move(g_pAsyncLoadBuffers), group->c_str(), true));
    else if (g_pAsyncSaveBuffers)
        ZQSetResultReal(result, KickAsyncBuffer(true, std::move(g_pAsyncSaveBuffers), group->c_str(), true));
    else
        ZQError("no content in group to save");
}

BUILTIN(F_BUFFER_Async_Group_Option) {
    ZQSetResultReal(result, 0);
    const char* option = ZQGetString(args, 0);
    if (option == nullptr) return;
    const auto text = [&] {
        const char* value = ZQGetString(args, 1);
        return std::string(value != nullptr ? value : "");
    };
    if (std::strcmp(option, "subtitle") == 0) {
        g_SaveSubTitle = text();
        ZQSetResultReal(result, 1);
    } else if (std::strcmp(option, "slottitle") == 0) {
        g_SaveSlotTitle = text();
        ZQSetResultReal(result, 1);
    } else if (std::strcmp(option, "showdialog") == 0) {
        g_ShowSaveDialogs = ZQGetBool(args, 1);
        ZQSetResultReal(result, 1);
    } else if (std::strcmp(option, "temprloc") == 0) {
        SaveWhitelist_Add(ZQGetString(args, 1), true);
    } else if (std::strcmp(option, "savepadindex") == 0) {
        g_PadSaveIndex = ZQGetInt32(args, 1);
    } else if (std::strcmp(option, "saveslotsize") == 0) {
        g_SaveSlotSize = ZQGetInt32(args, 1);
    } else if (std::strcmp(option, "vita_outofspace_msg") == 0) {
        g_PSNOutofspaceMessage = ZQGetInt32(args, 1);
    } else {
        dbg_csol->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option);
    }
}
