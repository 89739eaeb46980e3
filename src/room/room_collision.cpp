// The room's side of the instance tree: the count of instances marked for
// removal, and discarding and rebuilding the tree around a mass removal.
#include "model/datafile/options.h"
#include "model/instances/instance.h"
#include "model/instances/instance_tree.h"
#include "model/objects/object_type.h"
#include "room/room.h"

// The count lives on the instance class: every way of destroying an instance
// counts it there.
int Room_MarkedCount() {
    return CInstance::ms_markedCount;
}

void Room_ClearMarkedCount() {
    CInstance::ms_markedCount = 0;
}

bool Room_CollisionTreeExists() {
    return option_use_fast_collision && g_tree != nullptr;
}

void Room_DiscardCollisionTree() {
    DiscardTree();
}

// The tree is rebuilt from the running room, the only room whose instances
// are filed.
void Room_RebuildCollisionTree(CRoom*) {
    RebuildTree(Run_Room != nullptr ? Run_Room->m_pFirstActive : nullptr);
}
