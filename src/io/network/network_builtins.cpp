// The socket pool, the networking pass, the network events and the fifteen
// network_* built-ins.
//
// Sockets and servers are deleted only between passes: a script may destroy
// a socket (or its server) from the very event that the socket's read is
// raising, so while a pass runs a freed slot's objects are closed, taken out
// of every table and parked, and deleted when the outermost pass ends.
//
// [SECTION] pool
// [SECTION] events
// [SECTION] pass
// [SECTION] built-ins
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <vector>

#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/registries/function_table.h"
#include "core/values/arguments.h"
#include "core/values/buffer.h"
#include "core/values/buffer_table.h"
#include "core/values/ref_string.h"
#include "data/ds_map.h"
#include "io/network/network_pool.h"
#include "io/network/reliable_udp.h"
#include "io/network/server.h"
#include "io/networking.h"
#include "model/objects/event.h"
#include "world/lifecycle/instance_variables.h"
#include "world/step/async_events.h"
#include "world/step/event_passes.h"

// A script's socket or server id is its index in this pool; a slot holds a socket, or a server
// whose own socket Network_SlotSocket hands out.
SocketPoolSlot g_SocketPool[kSocketPoolSize];
// The map raised as async_load for network events; -1 until the first event builds one.
int g_Network_DSMAP = -1;
// When set, network_create_socket_ext binds to the loopback address instead of every interface.
bool g_networkLoopbackOnly = false;

namespace {

// The receive buffer each script socket gets.
constexpr int kScriptSocketBuffer = 65536;
constexpr int kEventOther = 7;

// The serial of the map last made, compared with the map in that slot to tell whether a script
// destroyed it and the id went to another map.
uint32_t g_networkMapSerial = 0;
NetworkEventObserver g_eventObserver = nullptr;
// Nesting depth of PassScope; while above 0, freed sockets and servers are parked instead of
// deleted.
int g_passDepth = 0;
std::vector<zqSocket*> g_parkedSockets;
std::vector<zqServer*> g_parkedServers;

void DestroySocketObject(zqSocket* socket) {
    if (socket == nullptr) return;
    // Closed at once, so a parked socket sends and receives nothing more even though it still
    // exists until the pass ends.
    socket->Close();
    socket->m_state = 3;
    if (g_passDepth > 0)
        g_parkedSockets.push_back(socket);
    else
        delete socket;
}

void DestroyServerObject(zqServer* server) {
    if (server == nullptr) return;
    // Inside a pass only the server's listening socket is closed now; the server object itself
    // stays alive until the outermost pass ends.
    if (g_passDepth > 0) {
        if (server->m_pSocket != nullptr) server->m_pSocket->Close();
        g_parkedServers.push_back(server);
    } else {
        delete server;
    }
}

// Runs only when the depth returns to 0, after no event handler can still be using these objects.
void EmptyParked() {
    for (zqSocket* s : g_parkedSockets) delete s;
    g_parkedSockets.clear();
    for (zqServer* s : g_parkedServers) delete s;
    g_parkedServers.clear();
}

// Opens a pass for the scope: objects freed inside are deleted when the
// outermost pass closes.
struct PassScope {
    // Scopes nest: an event raised in ProcessNetworking can run network_connect, which opens its
    // own scope, and only the outermost one empties the parked lists.
    PassScope() { ++g_passDepth; }
    ~PassScope() {
        if (--g_passDepth == 0) EmptyParked();
    }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;
};

// Every field goes back to its default, including inUse, so a cleared slot reads as free.
void ClearSlot(SocketPoolSlot& slot) {
    slot = SocketPoolSlot{};
}

bool ValidSlot(int id) {
    return id >= 0 && id < kSocketPoolSize && g_SocketPool[id].inUse;
}

} // namespace

// [SECTION] pool

int AllocSocket() {
    // Takes the lowest free index and clears it before marking it used, so no field is left over
    // from an earlier owner; -1 when all kSocketPoolSize slots are taken.
    for (int i = 0; i < kSocketPoolSize; ++i) {
        if (g_SocketPool[i].inUse) continue;
        ClearSlot(g_SocketPool[i]);
        g_SocketPool[i].inUse = true;
        return i;
    }
    return -1;
}

// Matches only a slot's own socket, never a server's listening socket, and -1 means it was not
// found.
int GetSocketIndex(zqSocket* socket) {
    if (socket == nullptr) return -1;
    for (int i = 0; i < kSocketPoolSize; ++i)
        if (g_SocketPool[i].inUse && g_SocketPool[i].socket == socket) return i;
    return -1;
}

int Network_ServerClients() {
    int n = 0;
    for (const SocketPoolSlot& slot : g_SocketPool)
        if (slot.inUse && slot.serverClient) ++n;
    return n;
}

int Network_UnansweredClients() {
    int n = 0;
    for (const SocketPoolSlot& slot : g_SocketPool)
        if (slot.inUse && slot.serverClient && slot.socket != nullptr && slot.socket->m_state == 1) ++n;
    return n;
}

int FreeSocket(zqSocket* socket) {
    const int index = GetSocketIndex(socket);
    // A socket outside the pool is left alone; note that this variant does not detach the socket
    // from servers that list it.
    if (index < 0) return -1;
    SocketPoolSlot& slot = g_SocketPool[index];
    zqServer* server = slot.server;
    // The slot is cleared before the objects are destroyed, so nothing reached during their close
    // finds it still pointing at them.
    ClearSlot(slot);
    DestroySocketObject(socket);
    DestroyServerObject(server);
    return index;
}

void FreeSocket(int index) {
    // An id outside the pool, or a free slot, is ignored, so destroying the same id twice does
    // nothing.
    if (!ValidSlot(index)) return;
    SocketPoolSlot& slot = g_SocketPool[index];
    zqSocket* socket = slot.socket;
    zqServer* server = slot.server;
    ClearSlot(slot);
    if (server != nullptr) {
        // Its clients stay in their slots as ordinary sockets until destroyed.
        for (SocketPoolSlot& other : g_SocketPool)
            if (other.inUse && other.serverClient && server->DeleteSocket(other.socket))
                other.serverClient = false;
        DestroyServerObject(server);
    }
    if (socket != nullptr) {
        // A destroyed socket is taken out of every server that may list it, so no server keeps a
        // pointer to the freed or parked object.
        for (SocketPoolSlot& other : g_SocketPool)
            if (other.inUse && other.server != nullptr) other.server->DeleteSocket(socket);
        DestroySocketObject(socket);
    }
}

zqSocket* Network_SlotSocket(int id) {
    if (!ValidSlot(id)) return nullptr;
    const SocketPoolSlot& slot = g_SocketPool[id];
    // For a server slot this is the server's listening socket, so timeouts and sends on a server
    // id act on it.
    if (slot.server != nullptr) return slot.server->m_pSocket;
    return slot.socket;
}

void PollServersOnly() {
    // The scope parks anything a server's events destroy until every server has been processed.
    PassScope pass;
    for (int i = 0; i < kSocketPoolSize; ++i)
        if (g_SocketPool[i].inUse && g_SocketPool[i].server != nullptr) g_SocketPool[i].server->Process();
}

void Network_SetEventObserver(NetworkEventObserver observer) {
    g_eventObserver = observer;
}

// [SECTION] events

// A script may have destroyed the map (it is async_load during the event):
// then a new one is made rather than another map in the slot cleared.
void InitNetworkEvent() {
    const CDS_Map* map = g_Network_DSMAP >= 0 ? GetDsMap(g_Network_DSMAP) : nullptr;
    // E.g. a script destroys map 5 and a later map receives id 5: the serials differ, so a fresh
    // map is made and the script's map 5 is left untouched.
    if (map == nullptr || map->Serial() != g_networkMapSerial) {
        g_Network_DSMAP = dsMapCreate();
        const CDS_Map* made = GetDsMap(g_Network_DSMAP);
        // 0 when the map could not be made, so the next event tries again.
        g_networkMapSerial = made != nullptr ? made->Serial() : 0;
    } else {
        dsMapClear(g_Network_DSMAP);
    }
}

namespace {

void AddRemote(int socketId) {
    // The address is read from the slot's socket at event time; a slot already freed gives "" and
    // port 0.
    const zqSocket* socket = Network_SlotSocket(socketId);
    dsMapAddString(g_Network_DSMAP, "ip", socket != nullptr ? socket->m_address : "");
    dsMapAddInt(g_Network_DSMAP, "port", socket != nullptr ? socket->m_port : 0);
}

// async_load is set only while the event runs, and the observer sees the map before any instance
// does; only data events take the asynchronous event path.
void Raise(bool async) {
    g_HTTP_AsyncLoad = g_Network_DSMAP;
    if (g_eventObserver != nullptr) g_eventObserver(g_Network_DSMAP);
    Event_ForEachListed(kEventOther, ASYNC_NETWORKING, [async](CInstance* i) {
        if (async)
            Perform_Event_Object_ASync(i, i, i->i_objindex, kEventOther, ASYNC_NETWORKING);
        else
            Perform_Event_Object(i, i, i->i_objindex, kEventOther, ASYNC_NETWORKING);
    });
    g_HTTP_AsyncLoad = -1;
}

} // namespace

void ThrowConnectingSocketNetworkEvent(int serverId, int socketId, int port, const char* ip, bool connected) {
    InitNetworkEvent();
    // Type 1 when the client connected and 2 otherwise; "id" is the server and "socket" the
    // client.
    dsMapAddInt(g_Network_DSMAP, "type", connected ? 1 : 2);
    dsMapAddInt(g_Network_DSMAP, "id", serverId);
    dsMapAddInt(g_Network_DSMAP, "socket", socketId);
    dsMapAddInt(g_Network_DSMAP, "port", port);
    dsMapAddString(g_Network_DSMAP, "ip", ip != nullptr ? ip : "");
    Raise(false);
}

void ThrowNonBlockingConnectSocketNetworkEvent(int socketId, bool succeeded) {
    InitNetworkEvent();
    // Type 4 answers an asynchronous connect, with the socket's id under both "socket" and "id".
    dsMapAddInt(g_Network_DSMAP, "type", 4);
    dsMapAddInt(g_Network_DSMAP, "socket", socketId);
    dsMapAddInt(g_Network_DSMAP, "id", socketId);
    dsMapAddInt(g_Network_DSMAP, "succeeded", succeeded ? 1 : 0);
    AddRemote(socketId);
    Raise(false);
}

void ThrowNetworkEvent(int socketId, int buffer, int size) {
    InitNetworkEvent();
    // Type 3 carries received data: the buffer id and how many bytes it holds.
    dsMapAddInt(g_Network_DSMAP, "type", 3);
    dsMapAddInt(g_Network_DSMAP, "id", socketId);
    dsMapAddInt(g_Network_DSMAP, "buffer", buffer);
    dsMapAddInt(g_Network_DSMAP, "size", size);
    AddRemote(socketId);
    Raise(true);
}

// [SECTION] pass

void ProcessNetworking() {
    {
        // The whole pass, including RelyTick, runs in one scope, so objects destroyed by events
        // stay valid until the loop is done with them.
        PassScope pass;
        for (int i = 0; i < kSocketPoolSize; ++i) {
            SocketPoolSlot& slot = g_SocketPool[i];
            if (!slot.inUse) continue;
            zqSocket* socket = slot.socket;
            if (socket != nullptr) socket->Process();
            // A connect event raised while the socket was processed may have freed the slot, so it
            // is checked again.
            if (!slot.inUse) continue; // a connect event destroyed it
            if (slot.server != nullptr) {
                // A server slot is handled by its server alone; nothing is read from the slot's
                // socket here.
                slot.server->Process();
                continue;
            }
            socket = slot.socket;
            // Skipped when there is nothing received, when the socket belongs to a server (its
            // server reads it), or while a connect or handshake is still under way.
            if (socket == nullptr || socket->m_recv.empty() || slot.serverClient ||
                socket->m_connectPending || socket->m_handshakeRunning)
                continue;
            if (socket->m_type == eSocketType_TCP || socket->m_type == eSocketType_TCPOther)
                socket->ReadAndProcessDataStream(nullptr);
            else if (socket->m_type == eSocketType_UDP || socket->m_type == eSocketType_UDPOther)
                socket->ProcessUDP();
        }
        RelyTick();
    }
}

void Network_Reset() {
    {
        PassScope pass;
        // Sockets are freed inside a scope, so they are deleted together when it closes.
        for (int i = 0; i < kSocketPoolSize; ++i) FreeSocket(i);
    }
    // Every slot is reset, in use or not, before the configuration goes back to its starting
    // values.
    for (SocketPoolSlot& slot : g_SocketPool) ClearSlot(slot);
    Rely_Reset();
    g_Network_DSMAP = -1;
    g_networkMapSerial = 0;
    g_network_connect_timeout = 50000;
    g_network_async_connect = false;
    zqSocket::m_LastError = 0;
    g_eventObserver = nullptr;
    g_networkLoopbackOnly = false;
    g_networkReceiveLimit = kDefaultReceiveLimit;
    g_networkPeerReceiveLimit = kDefaultPeerReceiveLimit;
    g_networkSendLimit = kDefaultSendLimit;
}

void QuitNetworkingFunctions() {
    // Freed inside a scope, so everything is deleted once the loop has finished.
    PassScope pass;
    for (int i = 0; i < kSocketPoolSize; ++i) FreeSocket(i);
}

// [SECTION] built-ins

namespace {

void StartSockets() {
    // Runs Startup only once per run; later calls return at once.
    if (g_SocketInitDone) return;
    zqSocket::Startup();
    g_SocketInitDone = true;
}

// The slot's sending socket and the buffer's bytes, `size` clamped to the
// buffer; false (result -1) for an id outside the pool, a free slot or no
// buffer.
bool SendSource(int id, int bufferId, int size, zqSocket** socket, IBuffer** buffer, int* length) {
    *socket = Network_SlotSocket(id);
    *buffer = GetIBuffer(bufferId);
    // Also fails for a server slot whose server has no listening socket.
    if (*socket == nullptr || *buffer == nullptr) return false;
    const int available = (*buffer)->Size();
    *length = size < 0 ? 0 : (size > available ? available : size);
    return true;
}

// A script socket of the type in the first free slot, with its receive
// buffer; its slot, or -1 (reported) when the pool is full.
int NewScriptSocket(int type) {
    StartSockets();
    // Bluetooth is reported, but a socket is still made for the slot.
    if (type == eSocketType_Bluetooth) Error_Show_Action("Error: Bluetooth not yet implemented", false);
    const int slot = AllocSocket();
    if (slot < 0) {
        Error_Show_Action("Cannot allocate any more sockets", false);
        return -1;
    }
    auto* socket = new zqSocket(static_cast<eSocketType>(type));
    zqSocket::Init();
    socket->m_id = slot;
    // Each script socket gets its own receive buffer, regardless of type.
    socket->AllocateBuffer(kScriptSocketBuffer);
    g_SocketPool[slot].socket = socket;
    return slot;
}

BUILTIN(F_NETWORK_Create_Socket) {
    const int type = ZQGetInt32(args, 0);
    const int slot = NewScriptSocket(type);
    // A UDP socket is created at once; TCP sockets are left until a connect.
    if (slot >= 0 && (type == eSocketType_UDP || type == eSocketType_UDPOther))
        g_SocketPool[slot].socket->CreateSocket();
    ZQSetResultReal(result, slot);
}

BUILTIN(F_NETWORK_Create_Socket_Ext) {
    ZQSetResultReal(result, -1);
    const int type = ZQGetInt32(args, 0);
    const int port = ZQGetInt32(args, 1);
    const int slot = NewScriptSocket(type);
    if (slot < 0) return;
    zqSocket* socket = g_SocketPool[slot].socket;
    socket->CreateSocket();
    // A TCPOther socket is created but not bound to the port.
    if (type != eSocketType_TCPOther) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(g_networkLoopbackOnly ? INADDR_LOOPBACK : INADDR_ANY);
        // On failure the slot is freed again and the result stays -1.
        if (socket->m_socket < 0 || socket->Bind(&address, sizeof address) < 0) {
            FreeSocket(slot);
            return;
        }
    }
    ZQSetResultReal(result, slot);
}

void CreateServer(RValue& result, RValue* args, bool raw) {
    ZQSetResultReal(result, -1);
    StartSockets();
    const int type = ZQGetInt32(args, 0);
    const int port = ZQGetInt32(args, 1);
    const int maxClients = ZQGetInt32(args, 2);
    // Accepts 1 up to kMaxServerClients clients; anything outside reports and leaves the result
    // -1.
    if (maxClients > kMaxServerClients) {
        char message[128];
        std::snprintf(message, sizeof message,
                      "Maximum number of clients for server must be less than %d on this platform",
                      kMaxServerClients);
        Error_Show_Action(message, false);
        return;
    }
    if (maxClients <= 0) {
        Error_Show_Action("Maximum number of clients for server cannot be less than 1", false);
        return;
    }
    if (type == eSocketType_Bluetooth) Error_Show_Action("Error: Bluetooth not yet implemented", false);
    const int slot = AllocSocket();
    if (slot < 0) {
        Error_Show_Action("Cannot allocate anymore sockets", false);
        return;
    }
    auto* server = new zqServer(raw);
    // The server is put in the slot before Init, so FreeSocket(slot) on failure also destroys it.
    g_SocketPool[slot].server = server;
    if (server->Init(static_cast<eSocketType>(type), port, maxClients, false) != 0) {
        FreeSocket(slot);
        return;
    }
    server->SetSocketID(slot);
    ZQSetResultReal(result, slot);
}

BUILTIN(F_NETWORK_Create_Server) {
    CreateServer(result, args, false);
}

BUILTIN(F_NETWORK_Create_Server_Raw) {
    CreateServer(result, args, true);
}

// A connect needs a script socket of its own: an id outside the pool, a free
// slot or a server's slot is refused (result 0, as for a bad index).
zqSocket* ConnectTarget(int id) {
    if (id < 0) {
        Error_Show_Action("Illegal socket index", false);
        return nullptr;
    }
    // Refused as well when the id is a server's slot, because it has no script socket of its own
    // to connect.
    if (!ValidSlot(id) || g_SocketPool[id].server != nullptr || g_SocketPool[id].socket == nullptr) {
        Error_Show_Action("Illegal socket index", false);
        return nullptr;
    }
    return g_SocketPool[id].socket;
}

BUILTIN(F_NETWORK_Connect) {
    ZQSetResultReal(result, 0);
    // Exactly three arguments are required; otherwise the call reports and returns 0.
    if (argc != 3) {
        Error_Show_Action("Illegal argument count", false);
        return;
    }
    zqSocket* socket = ConnectTarget(ZQGetInt32(args, 0));
    if (socket == nullptr) return;
    const char* host = ZQGetString(args, 1);
    const std::string address = host != nullptr ? host : "";
    // Anything freed while the connect waits stays parked until this call returns, so the socket
    // is still valid when its result is read.
    PassScope pass; // the handshake's waits serve the servers
    ZQSetResultReal(result, socket->ConnectVTS(address.c_str(), ZQGetInt32(args, 2)));
}

BUILTIN(F_NETWORK_Connect_Raw) {
    ZQSetResultReal(result, 0);
    zqSocket* socket = ConnectTarget(ZQGetInt32(args, 0));
    if (socket == nullptr) return;
    const char* host = ZQGetString(args, 1);
    const std::string address = host != nullptr ? host : "";
    ZQSetResultReal(result, socket->Connect(address.c_str(), ZQGetInt32(args, 2)));
}

// network_send_packet (framed) and network_send_raw: the slot's socket, or a
// server's own, sends size bytes of the buffer, clamped to it.
void SendStream(RValue& result, RValue* args, bool framed) {
    ZQSetResultReal(result, -1);
    zqSocket* socket;
    IBuffer* buffer;
    int length;
    if (!SendSource(ZQGetInt32(args, 0), ZQGetInt32(args, 1), ZQGetInt32(args, 2), &socket, &buffer, &length))
        return;
    ZQSetResultReal(result, framed ? socket->SendPacket(buffer->Data(), length)
                                   : socket->Write(buffer->Data(), length));
}

BUILTIN(F_NETWORK_Send_Packet) {
    SendStream(result, args, true);
}

BUILTIN(F_NETWORK_Send_Raw) {
    SendStream(result, args, false);
}

void SendUdp(RValue& result, RValue* args, bool framed) {
    ZQSetResultReal(result, -1);
    const int id = ZQGetInt32(args, 0);
    const char* host = ZQGetString(args, 1);
    const std::string address = host != nullptr ? host : "";
    const int port = ZQGetInt32(args, 2);
    const int bufferId = ZQGetInt32(args, 3);
    zqSocket* socket;
    IBuffer* buffer;
    int length;
    if (!SendSource(id, bufferId, ZQGetInt32(args, 4), &socket, &buffer, &length)) return;
    // The reliable path is taken only for a framed send from a script socket marked reliable; a
    // server's socket never uses it.
    if (framed && g_SocketPool[id].server == nullptr && socket->m_reliable) {
        ZQSetResultReal(result, RelySendReliable(id, address.c_str(), port, bufferId, length));
        return;
    }
    ZQSetResultReal(result, socket->SendUDPPacket(address.c_str(), port, buffer->Data(), length, framed));
}

} // namespace

int Network_SendUdpRaw(int id, const char* address, int port, int bufferId, int size) {
    zqSocket* socket;
    IBuffer* buffer;
    int length;
    if (!SendSource(id, bufferId, size, &socket, &buffer, &length)) return -1;
    return socket->SendUDPPacket(address, port, buffer->Data(), length, false);
}

namespace {

BUILTIN(F_NETWORK_Send_UDP) {
    SendUdp(result, args, true);
}

BUILTIN(F_NETWORK_Send_UDP_Raw) {
    SendUdp(result, args, false);
}

BUILTIN(F_NETWORK_Send_Broadcast) {
    ZQSetResultReal(result, -1);
    const int bufferId = ZQGetInt32(args, 2);
    // The buffer is checked first so a bad id is reported, which SendSource alone would not do.
    if (GetIBuffer(bufferId) == nullptr) {
        Error_Show_Action("Illegal Buffer ID", false);
        return;
    }
    zqSocket* socket;
    IBuffer* buffer;
    int length;
    if (!SendSource(ZQGetInt32(args, 0), bufferId, ZQGetInt32(args, 3), &socket, &buffer, &length)) return;
    const int status = socket->Broadcast(ZQGetInt32(args, 1), buffer->Data(), length);
    // A status of 0 means success, so the result becomes the number of bytes sent; anything else
    // is returned as it stands.
    ZQSetResultReal(result, status == 0 ? length : status);
}

BUILTIN(F_NETWORK_Resolve) {
    StartSockets();
    const char* host = ZQGetString(args, 0);
    // The resolved text is freed once ZQCreateString has taken it; a failed lookup gives "".
    char* text = zqSocket::ResolveToString(host);
    ZQCreateString(&result, text != nullptr ? text : "");
    ZQ_Free(text);
}

BUILTIN(F_NETWORK_Destroy) {
    FreeSocket(ZQGetInt32(args, 0));
}

BUILTIN(F_NETWORK_Set_Timeout) {
    ZQSetResultReal(result, 0);
    zqSocket* socket = Network_SlotSocket(ZQGetInt32(args, 0));
    if (socket == nullptr) return;
    // A bad id or free slot leaves the result 0.
    ZQSetResultReal(result, socket->SetTimeout(ZQGetInt32(args, 1), ZQGetInt32(args, 2)));
}

BUILTIN(F_NETWORK_Set_Config) {
    ZQSetResultReal(result, 0);
    const int option = ZQGetInt32(args, 0);
    switch (option) {
        // Options 0 and 1 set globals used by later connects; for option 1, any value above 0.5
        // counts as true.
        case 0: g_network_connect_timeout = ZQGetInt32(args, 1); break;
        case 1: g_network_async_connect = ZQGetReal(args, 1) > 0.5; break;
        case 2:
        case 3:
        case 4: {
            const int id = ZQGetInt32(args, 1);
            // Only a script socket of its own: a server's slot has none.
            if (!ValidSlot(id) || g_SocketPool[id].socket == nullptr) break;
            zqSocket* socket = g_SocketPool[id].socket;
            if (option == 2) socket->m_reliable = true;
            if (option == 3) socket->m_reliable = false;
            // Only option 4 returns anything other than 0: the result of AvoidTimeWait.
            if (option == 4) ZQSetResultReal(result, socket->AvoidTimeWait());
            break;
        }
        default:
            Error_Show_Action("network_set_config : unknown parameter", false);
            ZQSetResultReal(result, -1);
            break;
    }
}

// Each row gives a script name, its argument count and the function that runs it.
const BuiltinRow kNetworkBuiltins[] = {
    {"network_create_socket", 1, F_NETWORK_Create_Socket},
    {"network_create_socket_ext", 2, F_NETWORK_Create_Socket_Ext},
    {"network_create_server", 3, F_NETWORK_Create_Server},
    {"network_create_server_raw", 3, F_NETWORK_Create_Server_Raw},
    {"network_connect", 3, F_NETWORK_Connect},
    {"network_connect_raw", 3, F_NETWORK_Connect_Raw},
    {"network_send_packet", 3, F_NETWORK_Send_Packet},
    {"network_send_raw", 3, F_NETWORK_Send_Raw},
    {"network_send_broadcast", 4, F_NETWORK_Send_Broadcast},
    {"network_send_udp", 5, F_NETWORK_Send_UDP},
    {"network_send_udp_raw", 5, F_NETWORK_Send_UDP_Raw},
    {"network_resolve", 1, F_NETWORK_Resolve},
    {"network_destroy", 1, F_NETWORK_Destroy},
    {"network_set_timeout", 3, F_NETWORK_Set_Timeout},
    {"network_set_config", 2, F_NETWORK_Set_Config},
};

} // namespace

void InitNetworkingFunctions() {
    {
        PassScope pass;
        // Sockets left over from an earlier run are freed inside a scope before the built-ins are
        // registered.
        for (int i = 0; i < kSocketPoolSize; ++i) FreeSocket(i);
    }
    for (SocketPoolSlot& slot : g_SocketPool) ClearSlot(slot);
    Function_AddRows(kNetworkBuiltins);
}
