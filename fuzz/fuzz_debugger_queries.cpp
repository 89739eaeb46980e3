// Hostile query requests against a game with something to show: lists,
// maps, stacks, queues, priority queues and grids, script buffers and an
// instance with variables. Each input is a run of packets (a 16-bit length,
// then the packet after its three envelope words, starting with the
// command); the first byte of each packet's data picks the query from the
// table below so that every query is reached. Replies must carry their own
// length inside the reply buffer. Watches run their code under a budget of
// branches (code the fuzzer writes may loop for ever), and the same bytes
// are read and patched as a compiled expression on their own.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/base/console.h"
#include "core/base/game_image.h"
#include "core/settings/run_globals.h"
#include "core/values/buffer.h"
#include "core/values/buffer_table.h"
#include "core/values/ref_string.h"
#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_priority.h"
#include "data/ds_queue.h"
#include "data/ds_stack.h"
#include "io/debugger.h"
#include "io/debugger/debugger_expression.h"
#include "io/network/socket.h"
#include "model/instances/instance.h"
#include "vm/machine.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// The queries, and the batch of them.
constexpr uint32_t kCommands[] = {2, 7, 8, 10, 11, 12, 13, 16, 17, 18, 19, 21, 15, 1};

void Fill() {
    static bool filled = false;
    if (filled) return;
    filled = true;
    RValue text{};
    ZQCreateString(&text, "entry");
    RValue number{};
    number.kind = VALUE_REAL;
    number.val = 3;
    auto* list = new CDS_List();
    auto* stack = new CDS_Stack();
    auto* queue = new CDS_Queue();
    auto* priority = new CDS_Priority();
    auto* map = new CDS_Map();
    for (int i = 0; i < 60; ++i) {
        number.val = i;
        list->Add(i % 3 == 0 ? &text : &number);
        stack->Push(&number);
        queue->Enqueue(&text);
        priority->Add(&text, &number);
        map->Add(number, text);
    }
    queue->Dequeue();
    thelists.Add(list);
    Function_Data_Structures::thestacks.Add(stack);
    Function_Data_Structures::thequeues.Add(queue);
    Function_Data_Structures::theprio.Add(priority);
    themaps.Add(map);
    Function_Data_Structures::thegrids.Add(new CDS_Grid(10, 10));
    Function_Data_Structures::thegrids.Add(new CDS_Grid(30, 20));
    CreateBuffer(3000, eBuffer_Format_Grow, 1);
    CreateBuffer(0, eBuffer_Format_Fixed, 1);
    auto* instance = new CInstance(4, 5, 0, 0, false);
    instance->SetID(100000, true);
    COPY_RValue(instance->GetSlotValue(2), &text);
    FREE_RValue(&text);
}

// The reply's envelope, when one was written, covers bytes the buffer holds.
void CheckReply(const IBuffer& reply) {
    if (reply.Size() < 8) return;
    uint32_t magic = 0, length = 0;
    std::memcpy(&magic, reply.Data(), 4);
    std::memcpy(&length, reply.Data() + 4, 4);
    if (magic != kDebugMagic) return;
    Check(length >= 8 && length <= static_cast<uint32_t>(reply.Size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dbg_csol = &g_dummyConsole;
    Fill();
    g_VMBranchBudget = 4096;
    Buffer_Standard reply(256, eBuffer_Format_Grow, 1);
    std::string packet;
    size_t at = 0;
    while (at + 3 <= size) {
        size_t length = static_cast<size_t>(data[at]) | static_cast<size_t>(data[at + 1]) << 8;
        const uint32_t command = kCommands[data[at + 2] % (sizeof kCommands / sizeof kCommands[0])];
        at += 3;
        if (length > size - at) length = size - at;
        Run_Paused = (data[at - 1] & 0x80) != 0; // the update command's two forms
        packet.assign(16, '\0');
        Net_PutWord(reinterpret_cast<uint8_t*>(packet.data()), kDebugMagic);
        Net_PutWord(reinterpret_cast<uint8_t*>(packet.data()) + 4, kDebugHeaderSize);
        Net_PutWord(reinterpret_cast<uint8_t*>(packet.data()) + 8, static_cast<uint32_t>(16 + length));
        Net_PutWord(reinterpret_cast<uint8_t*>(packet.data()) + 12, command);
        packet.append(reinterpret_cast<const char*>(data + at), length);
        std::memset(reply.Data(), 0, static_cast<size_t>(reply.Size() < 8 ? reply.Size() : 8));
        ProcessDebugPacket(nullptr, &reply, reinterpret_cast<const uint8_t*>(packet.data()),
                           static_cast<int>(packet.size()));
        CheckReply(reply);

        // The same bytes as a compiled expression: read, then patched only
        // inside its code.
        try {
            ImageReader r(const_cast<uint8_t*>(data + at), length, 0, length, "expression");
            DebugExpression e = Debug_ReadExpression(r);
            const std::vector<uint8_t> before = e.code;
            if (!Debug_PatchExpression(e)) Check(e.code == before);
            Check(e.code.size() == before.size());
        } catch (const GameDataError&) {
        }
        at += length;
    }
    Run_Paused = false;
    g_VMBranchBudget = -1;
    Debug_FreeTags();
    return 0;
}
