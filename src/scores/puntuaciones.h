// The high-score file "zampi.sco", the name entry and the score page.
#pragma once

#include <cstdint>

void NuevoScore(int32_t puntnueva);
void PonerScores();
