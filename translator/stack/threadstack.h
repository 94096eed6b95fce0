#pragma once

// How much of the calling thread's stack lies below a frame, where the platform says; only the
// stack room without fresh segments asks (stackroom_none.cpp).

#include <cstddef>
#include <cstdint>

namespace vantrel::internal::threadstack {

// Sets room to the bytes between the frame at `here` and the lowest address the thread's stack
// may reach (above its guard), and returns true; false where the platform does not tell, or
// where `here` is not on the thread's own stack.
bool roomBelow(std::uintptr_t here, std::size_t &room);

// Where the platform does not tell the room (WebAssembly, whose engine keeps its call stack out
// of the program's sight), the program around the translator may know it: the room the calling
// thread's next translations take as theirs; 0 goes back to the configured size.
void assumeRoom(std::size_t room);

} // namespace vantrel::internal::threadstack
