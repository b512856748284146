// The high-score file "zampi.sco", the name entry and the score page.
#pragma once

#include <cstdint>

#include "text/TEXTO.h"

// The character a key types in a name, by scan code; 0 types nothing.
extern const char KeyToChar[53];

void NuevoScore(int32_t puntnueva);
void PonerScores();

// In the game's language, ending with a null text: the name entry's title
// (the score goes under it), and the score page's.
const linea* LineasNuevoScore();
const linea* LineasPuntuaciones();
// For the platform, while a name entry waits for keys: the name typed so far
// (null outside the entry), and the table saved with it as it stands, the
// entry going on (as the page does when a phone may drop it in the
// background). False outside the entry or when it cannot be saved.
const char* NombreEnCurso();
bool GuardarNombreEnCurso();
