// The high-score file "zampi.sco", the name entry and the score page.
#pragma once

#include <cstdint>

// The character a key types in a name, by scan code; 0 types nothing.
extern const char KeyToChar[53];

void NuevoScore(int32_t puntnueva);
void PonerScores();
