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
#include <memory>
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
    constexpr CPhysicsJoint() = default;

    void EnableMotor(bool enable);
    // A code that does not apply to the joint's kind, or one outside 0 to 24,
    // reads 0 and writes nothing.
    float GetValue(int code) const;
    void SetValue(int code, float value);

    // The joint's kind as scripts know it: a rope reads as a rope.
    bool IsRope() const;
    // The id scripts know the joint by (the library joint carries it).
    int Id() const { return static_cast<int>(m_pJoint->GetUserData().pointer); }
    // Whether the joint lives in the world, and the world it lives in.
    bool In(const CPhysicsWorld* world) const;
    CPhysicsWorld* World() const;

    // Null once the joint is gone.
    b2Joint* m_pJoint = nullptr;

private:
    friend class CPhysicsWorld;
    // The script's spring values of distance, wheel and weld joints, kept
    // for reads.
    float Frequency() const;
    float DampingRatio() const;
    void SetSpring(float frequency, float dampingRatio);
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
    static size_t Count() { return static_cast<size_t>(ms_LastJointID) - ms_Gone; }

private:
    friend class CPhysicsJoint;
    friend class CPhysicsWorld;

    // What a joint keeps beside its library joint: a distance joint standing
    // in for a rope, and the script's frequency and damping ratio of spring
    // joints. Few joints have any, so the table's entries stay one pointer.
    struct SJointExtra {
        int id;
        bool rope;
        float frequency;
        float dampingRatio;
    };
    // The extra of the joint with the id; made (all zero) when asked to.
    static SJointExtra* Extra(int id, bool make);

    // Wrapper i holds id i + 1 (ids are never reused): a lookup is an index.
    // A destroyed joint's entry stays, without its joint. The first kFirst
    // wrappers (more than a game makes) sit in the program's own data, so a
    // creation writes one pointer at a fixed place; later ones go in blocks
    // that never move once made, so a wrapper's address holds while the
    // table grows.
    class Table {
    public:
        CPhysicsJoint& operator[](size_t i) {
            return i < kFirst ? m_first[i] : m_blocks[(i - kFirst) / kBlock][(i - kFirst) % kBlock];
        }
        CPhysicsJoint* Add(size_t i, b2Joint* joint) {
            if (i >= kFirst) return AddToBlocks(i, joint);
            m_first[i].m_pJoint = joint;
            return &m_first[i];
        }
        // Forgets every wrapper; n is how many were made.
        void Clear(size_t n);

    private:
        CPhysicsJoint* AddToBlocks(size_t i, b2Joint* joint);
        static constexpr size_t kFirst = 4096;
        static constexpr size_t kBlock = 1024;
        CPhysicsJoint m_first[kFirst];
        std::vector<std::unique_ptr<CPhysicsJoint[]>> m_blocks;
    };

    static Table ms_Joints;
    static std::vector<SJointExtra> ms_Extras; // by id
    static size_t ms_Gone;                     // joints destroyed or forgotten
    static int ms_LastJointID;
};
