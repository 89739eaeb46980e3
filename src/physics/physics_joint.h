// Joints between the bodies of two instances: the library joint wrapped with
// its world and the id scripts use, one global table of them (ids count up for
// the whole run and are never reused), and the numbered values scripts read
// and write. Box2D 2.4 has no rope joint and takes stiffness and damping where
// scripts give a frequency and a damping ratio: a rope is a distance joint
// held between 0 and its maximum length, the script's frequency and ratio are
// kept here for reads and converted for the library, and a rigid distance
// joint (frequency 0) is held at its length from both sides.
#pragma once

#include <box2d/box2d.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class CPhysicsWorld;

// Value codes 0 to 24.
enum EJointValue {
    kJointAnchor1X = 0,
    kJointAnchor1Y,
    kJointAnchor2X,
    kJointAnchor2Y,
    kJointReactionForceX,
    kJointReactionForceY,
    kJointReactionTorque,
    kJointMotorSpeed,
    kJointAngle,
    kJointMotorTorque,
    kJointMaxMotorTorque,
    kJointTranslation,
    kJointSpeed,
    kJointMotorForce,
    kJointMaxMotorForce,
    kJointLength1,
    kJointLength2,
    kJointDampingRatio,
    kJointFrequency,
    kJointLowerAngleLimit,
    kJointUpperAngleLimit,
    kJointAngleLimit,
    kJointMaxLength,
    kJointMaxTorque,
    kJointMaxForce,
};

class CPhysicsJoint {
public:
    CPhysicsJoint(CPhysicsWorld* world, b2Joint* joint, int id)
        : m_pWorld(world), m_pJoint(joint), m_id(id) {}

    void EnableMotor(bool enable);
    // A code that does not apply to the joint's kind, or one outside 0 to 24,
    // reads 0 and writes nothing.
    float GetValue(int code) const;
    void SetValue(int code, float value);

    // The joint's kind as scripts know it: a rope reads as a rope.
    bool IsRope() const { return m_rope; }

    CPhysicsWorld* m_pWorld;
    b2Joint* m_pJoint;
    int m_id;
    // Set for a distance joint standing in for a rope.
    bool m_rope = false;
    // The script's spring values of distance, wheel and weld joints.
    float m_frequency = 0.0f;
    float m_dampingRatio = 0.0f;

private:
    // Hands the library the stiffness and damping of the kept frequency and
    // ratio (a rigid distance joint is held at its length).
    void ApplySpring();
};

class CPhysicsJointFactory {
public:
    static CPhysicsJoint* CreateJoint(CPhysicsWorld* world, const b2JointDef& def);
    // False when no joint has the id. Gear joints coupling the joint go first:
    // the library leaves them pointing at it.
    static bool DestroyJoint(CPhysicsWorld* world, unsigned id);
    static CPhysicsJoint* FindJoint(unsigned id);
    static CPhysicsJoint* FindJoint(b2Joint* joint);
    // Every joint on the body, through the table (before the body goes).
    static void DestroyBodyJoints(CPhysicsWorld* world, b2Body* body);
    // Forgets the wrappers of a world that frees its joints itself.
    static void ForgetWorld(CPhysicsWorld* world);
    static void Reset();
    static int LastJointID() { return ms_LastJointID; }
    static size_t Count() { return ms_Live; }

private:
    // Wrappers in blocks that never move once made, so a wrapper's address
    // holds while the table grows, and a creation allocates once per block
    // (a deque's small chunks cost an allocation every few joints).
    class Table {
    public:
        size_t size() const { return m_size; }
        CPhysicsJoint& operator[](size_t i) { return m_blocks[i / kBlock][i % kBlock]; }
        CPhysicsJoint& Add(CPhysicsWorld* world, b2Joint* joint, int id) {
            if (m_size % kBlock == 0) {
                m_blocks.emplace_back();
                m_blocks.back().reserve(kBlock);
            }
            ++m_size;
            return m_blocks.back().emplace_back(world, joint, id);
        }
        void clear() {
            m_blocks.clear();
            m_size = 0;
        }

    private:
        static constexpr size_t kBlock = 1024;
        std::vector<std::vector<CPhysicsJoint>> m_blocks;
        size_t m_size = 0;
    };

    // Wrapper i holds id i + 1 (ids are never reused): a lookup is an index.
    // A destroyed joint's entry stays, without its joint. Each library joint
    // carries its id in its user data.
    static Table ms_Joints;
    static size_t ms_Live;
    static int ms_LastJointID;
};
