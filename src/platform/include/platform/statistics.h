#pragma once
// Counts the layer keeps of what the devices did, whether or not a frame log
// records: what a game shows in its own frame statistics. They cover every
// device of the process; each Present closes a frame.
namespace platform {
namespace statistics {

// Draw calls carried out (DrawPrimitive, DrawIndexedPrimitive and their UP
// forms, the ones a mesh's DrawSubset makes included); a refused call does
// not count. Since the last Present:
unsigned drawCallsThisFrame();
// In the frame that the last Present closed (0 before the first):
unsigned drawCallsLastFrame();

}  // namespace statistics
}  // namespace platform
