// The physics world as the engine uses it: the built-ins' registrar, an
// instance's body rebuilt when it enters a room, and one step of the room's
// world. Answered by the physics stand-ins (src/physics/stand_ins.cpp) until
// the module lands.
#pragma once

class CInstance;
class CRoom;

void InitPhysicsFunctions();
void Instance_RebuildPhysicsBody(CInstance* instance, CRoom* room);
// One step of the room's physics world at `stepsPerSecond`; false when the
// room has no physics world (the instances then move themselves).
bool Physics_UpdateRoomWorld(CRoom* room, int stepsPerSecond, bool anyPaths);
