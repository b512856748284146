// A gamepad on the page, and the touch d-pad: the browser's Gamepad API and
// the fingers give buttons and directions; these turn them into key presses
// through the window's table (pc::DefaultPadKeys) and the direction keys the
// player has bound.
#pragma once

#include <cstdint>

namespace pc::web {

// Button `index` of pc::DefaultPadKeys pressed or let go.
void PadButton(int index, bool down);
// Direction `k` (0 right, 1 left, 2 up, 3 down, as pc::BoundKey) pressed or
// let go. The key it presses is the one bound when it was pressed, so a key
// bound anew while it is held is never left down.
void PadDirection(int k, bool down);
// The touch d-pad's direction `k`, as the gamepad's: it presses the bound
// direction key, on a count of its own beside the gamepad's.
void TouchDirection(int k, bool down);
// Lets go of everything the pads hold (the page lost them, or was hidden).
void PadReleaseAll();

}  // namespace pc::web
