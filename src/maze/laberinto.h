// The maze grid of the level in play and the reader of maze files.
#pragma once

#include <cstdint>

// 13 rows of 20 cell codes; '1' is a wall. Rows 11 and 12 are always walls.
extern unsigned char laberinto[13][20];

int LeerLaberinto(const char* nombre);
