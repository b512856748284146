// The key redefinition screen.
#pragma once

extern const char KeyToStr[89][12];

void RedefinirTeclas();
