// The Bullet module: the physics module's calls on Bullet's worlds, shapes
// and bodies behind the table the module loads (built as libqvk_bullet.so,
// not part of the program's link).
#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Featherstone/btMultiBodyConstraintSolver.h>
#include <BulletDynamics/Featherstone/btMultiBodyDynamicsWorld.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftMultiBodyDynamicsWorld.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>

#include "bdd/simulation/bullet_calls.h"

namespace {

btVector3 vec(const FLOAT32* v)
{
    return btVector3(v[0], v[1], v[2]);
}

// The table is filled by position, so the entries must stay in the order of the members of
// bullet_calls. Swapping two entries of the same signature, such as the ones that add and remove a
// body, would still compile and call the wrong one.
const bullet_calls calls = {
    [](INT32 kind) -> btCollisionConfiguration* {
        // Kind 1 adds the soft body collision algorithms, which a world with soft bodies needs for
        // their contacts. Every other value falls back to the default set.
        if (kind == 1)
            return new btSoftBodyRigidBodyCollisionConfiguration();
        return new btDefaultCollisionConfiguration();
    },
    [](btCollisionConfiguration* collision) -> btDispatcher* { return new btCollisionDispatcher(collision); },
    [](INT32 kind) -> btBroadphaseInterface* {
        // Only the two sweep broadphases use these bounds. The dynamic tree of the default case
        // grows with its objects and needs none.
        const btVector3 lo(-1000, -1000, -1000), hi(1000, 1000, 1000);
        // The last argument caps how many objects the sweep can hold, and their storage is
        // reserved at construction. The 32-bit variant accepts far more than the 16-bit one below.
        if (kind == 1)
            return new bt32BitAxisSweep3(lo, hi, 1500000);
        if (kind == 2)
            return new btAxisSweep3(lo, hi, 16384);
        return new btDbvtBroadphase();
    },
    [](INT32 kind) -> btConstraintSolver* {
        // The multibody solver also derives from the sequential impulse solver, so it can serve a
        // plain rigid world too. The reverse does not hold: world kinds 2 and 3 need this one.
        if (kind == 1)
            return new btMultiBodyConstraintSolver();
        return new btSequentialImpulseConstraintSolver();
    },
    [](INT32 kind, btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
       btCollisionConfiguration* collision) -> btDiscreteDynamicsWorld* {
        if (kind == 2 || kind == 3) {
            // The cast is unchecked: for kinds 2 and 3 the caller must pass a solver created with
            // kind 1 by the entry above.
            auto* multibody = static_cast<btMultiBodyConstraintSolver*>(solver);
            // Without a solver these two kinds give a null world, which the caller has to test
            // for. The other kinds pass the null on, and Bullet then creates a solver that the
            // world itself owns.
            if (multibody == nullptr)
                return nullptr;
            if (kind == 2)
                return new btMultiBodyDynamicsWorld(dispatcher, broadphase, multibody, collision);
            return new btSoftMultiBodyDynamicsWorld(dispatcher, broadphase, multibody, collision);
        }
        if (kind == 1)
            return new btSoftRigidDynamicsWorld(dispatcher, broadphase, solver, collision);
        return new btDiscreteDynamicsWorld(dispatcher, broadphase, solver, collision);
    },
    [](btDiscreteDynamicsWorld* world) {
        // Constraints go before the bodies they refer to. Both loops run from the end because a
        // removal shrinks the array: with three entries, the indices 2, 1, 0 each stay valid.
        // Nothing is deleted here; the objects remain with their owners.
        for (int i = world->getNumConstraints() - 1; i >= 0; --i)
            world->removeConstraint(world->getConstraint(i));
        for (int i = world->getNumCollisionObjects() - 1; i >= 0; --i)
            world->removeCollisionObject(world->getCollisionObjectArray()[i]);
    },
    [](btDiscreteDynamicsWorld* world, btConstraintSolver* solver, btBroadphaseInterface* broadphase,
       btDispatcher* dispatcher, btCollisionConfiguration* collision) {
        // The world goes first, since its destructor still releases proxies through the broadphase
        // and the dispatcher. The collision configuration goes last because the dispatcher uses
        // its pools and algorithms.
        delete world;
        delete solver;
        delete broadphase;
        delete dispatcher;
        delete collision;
    },
    [](btDiscreteDynamicsWorld* world, FLOAT32 x, FLOAT32 y, FLOAT32 z) { world->setGravity(btVector3(x, y, z)); },
    [](btDiscreteDynamicsWorld* world, FLOAT32 seconds) {
        // At most one fixed step of 1/60 s runs per call. A call with 0.04 s covers 2.4 steps: one
        // runs, one is dropped and the 0.4 is carried to the next call. A shorter call may run no
        // step and only accumulate time.
        world->stepSimulation(seconds, 1, btScalar(1.) / btScalar(60.));
    },
    [](btDiscreteDynamicsWorld* world) -> INT32 { return world->getNumCollisionObjects(); },
    [](btDiscreteDynamicsWorld* world, btRigidBody* body) { world->addRigidBody(body); },
    [](btDiscreteDynamicsWorld* world, btRigidBody* body) { world->removeRigidBody(body); },

    [](FLOAT32 x, FLOAT32 y, FLOAT32 z) -> btTransform* {
        auto* t = new btTransform();
        // A default btTransform is uninitialized, so the rotation has to be set before the origin
        // is of use.
        t->setIdentity();
        t->setOrigin(btVector3(x, y, z));
        return t;
    },
    [](btTransform* transform) { delete transform; },
    [](FLOAT32 radius) -> btCollisionShape* { return new btSphereShape(radius); },
    [](FLOAT32 hx, FLOAT32 hy, FLOAT32 hz) -> btCollisionShape* { return new btBoxShape(btVector3(hx, hy, hz)); },
    [](FLOAT32 hx, FLOAT32 hy, FLOAT32 hz) -> btCollisionShape* {
        return new btCylinderShape(btVector3(hx, hy, hz));
    },
    [](btCollisionShape* shape) { delete shape; },
    [](FLOAT32 mass, const btTransform* start, btCollisionShape* shape, const FLOAT32* inertia) -> btRigidBody* {
        btVector3 local = vec(inertia);
        // A mass of 0 makes the body static and keeps the caller's inertia. With any other mass
        // the shape's own inertia replaces it.
        if (mass != 0)
            shape->calculateLocalInertia(mass, local);
        // Bullet does not take ownership of the motion state; the entry that destroys the body
        // frees it.
        auto* motion = new btDefaultMotionState(*start);
        btRigidBody::btRigidBodyConstructionInfo info(mass, motion, shape, local);
        return new btRigidBody(info);
    },
    [](btRigidBody* body) {
        // The motion state is reached through the body, so it has to be deleted first. The shape
        // is not touched, and the body must already be out of its world.
        delete body->getMotionState();
        delete body;
    },
    [](const btRigidBody* body) { return body->isInWorld(); },

    [](btRigidBody* body, btTransform* transform) {
        // A null transform is accepted and makes this a plain wake-up call.
        if (transform)
            *transform = body->getWorldTransform();
        // The forced form wakes static and kinematic bodies as well, which the unforced one would
        // skip.
        body->activate(true);
    },
    [](const btTransform* transform, FLOAT32* rotation, FLOAT32* matrix, FLOAT32* position) {
        const btQuaternion q = transform->getRotation();
        rotation[0] = (FLOAT32)q.x();
        rotation[1] = (FLOAT32)q.y();
        rotation[2] = (FLOAT32)q.z();
        rotation[3] = (FLOAT32)q.w();
        // Bullet's scalar can be built as a double, so the matrix goes through a local array and
        // is converted per element. It is column-major, with the translation in elements 12 to 14.
        btScalar m[16];
        transform->getOpenGLMatrix(m);
        for (int i = 0; i < 16; ++i)
            matrix[i] = (FLOAT32)m[i];
        const btVector3& o = transform->getOrigin();
        position[0] = (FLOAT32)o.x();
        position[1] = (FLOAT32)o.y();
        position[2] = (FLOAT32)o.z();
    },
    [](const btCollisionShape* shape, INT32 kind, bool stepped, FLOAT32* size) {
        // The kind must match the real class of the shape, as the casts are unchecked. Elements of
        // size that a branch does not write keep the caller's values, and an unknown kind writes
        // none.
        if (kind == 0) {
            const auto* sphere = static_cast<const btSphereShape*>(shape);
            size[0] = (FLOAT32)(2 * sphere->getRadius() * sphere->getLocalScaling().x());
        } else if (kind == 1) {
            const btVector3 h = static_cast<const btBoxShape*>(shape)->getImplicitShapeDimensions();
            size[0] = (FLOAT32)(2 * h.x());
            size[1] = (FLOAT32)(2 * h.y());
            size[2] = (FLOAT32)(2 * h.z());
        } else if (kind == 2) {
            const auto* cylinder = static_cast<const btCylinderShape*>(shape);
            if (stepped) {
                size[0] = (FLOAT32)(2 * cylinder->getRadius());
            } else {
                const btVector3 h = cylinder->getImplicitShapeDimensions();
                size[0] = (FLOAT32)(4 * h.x());
                size[1] = (FLOAT32)(4 * h.y());
                size[2] = (FLOAT32)(4 * h.z());
            }
        }
    },
    [](btRigidBody* body, const btCollisionShape* shape, FLOAT32 mass, bool made_static) {
        if (made_static)
            body->setCollisionFlags(body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
        btVector3 inertia(0, 0, 0);
        shape->calculateLocalInertia(mass, inertia);
        body->setMassProps(mass, inertia);
        // setMassProps derives the static flag from the mass, and a nonzero mass clears it. A body
        // held static therefore needs the flag set again after the call.
        if (made_static)
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    },
    [](btRigidBody* body, btTransform* transform, FLOAT32 x, FLOAT32 y, FLOAT32 z) {
        *transform = body->getWorldTransform();
        // Only the origin is replaced, so the body keeps its rotation. The caller's transform ends
        // up holding the new pose.
        transform->setOrigin(btVector3(x, y, z));
        body->setWorldTransform(*transform);
        // The motion state keeps its own copy of the pose, which would otherwise still report the
        // old position. The body is not woken here.
        if (body->getMotionState())
            body->getMotionState()->setWorldTransform(*transform);
    },
    [](btCollisionShape* sphere, FLOAT32 radius) { static_cast<btSphereShape*>(sphere)->setUnscaledRadius(radius); },
    [](btRigidBody* body, const FLOAT32* linear, const FLOAT32* angular) {
        // The factors work per axis: 0 blocks motion along or around it, 1 leaves it free.
        body->setLinearFactor(vec(linear));
        body->setAngularFactor(vec(angular));
    },
    [](btRigidBody* body, FLOAT32 linear, FLOAT32 angular) { body->setDamping(linear, angular); },
    [](btRigidBody* body, FLOAT32 restitution) { body->setRestitution(restitution); },
    [](btRigidBody* body, bool on) {
        // Only the static bit changes; the other collision flags and the mass stay as they are.
        const int flags = body->getCollisionFlags();
        body->setCollisionFlags(on ? flags | btCollisionObject::CF_STATIC_OBJECT
                                   : flags & ~btCollisionObject::CF_STATIC_OBJECT);
    },
};

}  // namespace

// C linkage keeps the exported name unmangled, so it can be looked up after loading. The untyped
// pointer means that both sides must be built with the same layout of bullet_calls.
extern "C" const void* qvk_bullet()
{
    return &calls;
}
