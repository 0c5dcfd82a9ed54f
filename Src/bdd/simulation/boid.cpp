// The boid record's copy (boid.h): every field but the owning set. Any
// thread that owns both records.
#include "bdd/simulation/boid.h"

#include <cstring>
#include <type_traits>

static_assert(!std::is_polymorphic_v<c_boid> && std::is_trivially_copyable_v<c_meca_obj>,
              "a boid is a plain record");

void c_boid::copy_fields(const c_boid& other)
{
    std::memcpy(static_cast<void*>(this), &other, sizeof(c_boid));
    boids = nullptr;
}

c_boid::c_boid(const c_boid& other)
{
    copy_fields(other);
}

c_boid& c_boid::operator=(const c_boid& other)
{
    if (this != &other)
        copy_fields(other);
    return *this;
}
