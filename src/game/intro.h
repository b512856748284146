// The two short animations around the play of a level: the world
// introduction before a new world, and the carrier that brings the Zampi.
#pragma once

// The world of level `nv` blinks on the introduction picture.
void VerNivel(int nv);
// The carrier flies in along the Zampi's start row, leaves it and flies off.
void Planear();
