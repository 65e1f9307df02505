#pragma once
// Every delayed call, routine and tween belongs to an owner: the address of the object that made
// it. Destroying the owner ends all three (Loop::ForgetOwner).

namespace Platform {

using Owner = const void*;

}  // namespace Platform
