// The room's instance tree: the R-tree instantiation that files every live
// instance under its bounding box while fast collision is on, the
// bookkeeping that keeps it current as instances move and go, and the list of
// instances the next fast collision pass tests.
#pragma once

#include "model/assets/sprite.h"
#include "model/instances/rtree.h"

class CInstance;

using CInstanceTree = RTree<CInstance*, int, float, 6, 2>;

// Nodes per pool block of the instance tree.
inline constexpr int INSTANCE_TREE_BLOCK = 1024;

// The tree, made on the first filing under fast collision; null before.
extern CInstanceTree* g_tree;

// The tree box of an instance box: corners put in order.
CInstanceTree::Rect InstanceTreeRect(const SBoundingBox& box);

// Files the instance afresh (creating the tree when needed) and queues it.
void CollisionInsert(CInstance* instance);
// Moves the instance's entry from `previous` to its current box. Marked and
// deactivated instances are not filed again.
void CollisionUpdate(CInstance* instance, const SBoundingBox& previous);
// Takes the instance out of the tree and the re-filing queue.
void CollisionRemove(CInstance* instance);
// Always false: no instance waits for a deferred removal from the tree.
inline bool CollisionIsRemoved(CInstance* /*instance*/) {
    return false;
}
// Re-files every queued instance that is neither marked nor deactivated and
// empties the queue. Every tree query calls it first.
void UpdateTree();
// Files the live active instances of the active list that starts at
// `firstActive` (the running room's; null for none) in a new tree; the caller
// has discarded the old one.
void RebuildTree(CInstance* firstActive);
// Deletes the tree (null afterwards); filed instances are not told.
void DiscardTree();
// Deletes the tree and empties the queues (end of a run, tests).
void FINALIZE_InstanceTree();

// The instances the next fast collision pass tests: an intrusive doubly
// linked list through the instances, newest first. Its first entry (null when
// empty); the next is the instance's `m_pCollisionTestNext`.
CInstance* CollisionTestFirst();
// Under fast collision: puts the instance at the head of the list (moving it
// there when already listed).
void CollisionMarkTest(CInstance* instance);
// Takes the instance off the list (destruction, and the pass having tested it).
void CollisionUnmarkTest(CInstance* instance);
// Empties the list (end of a run, tests).
void CollisionClearTestList();
