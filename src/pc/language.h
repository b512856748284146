// The language of the words on the screen, as the settings and the command
// line name it, and the host's own words in it.
#pragma once

#include <string>

#include "pc/backend.h"

namespace pc {

inline const char* LanguageCode(Language l) { return l == Language::English ? "en" : "es"; }
// "es" or "en"; false for any other word.
inline bool ParseLanguage(const std::string& code, Language* l) {
  if (code != "es" && code != "en") return false;
  *l = code == "en" ? Language::English : Language::Spanish;
  return true;
}

// The window's pause notice: its title, and how to go on in two lines.
struct PauseWords {
  const char* title;
  const char* how[2];
};
inline PauseWords PauseNotice(Language l) {
  if (l == Language::English) return {"PAUSED", {"GO BACK TO THE", "WINDOW TO GO ON"}};
  return {"PAUSA", {"VUELVE A LA VENTANA", "PARA SEGUIR"}};
}

// The theatre's bar: the words beside its figures.
struct TheatreWords {
  const char *paused, *frame, *level, *score;
};
inline TheatreWords TheatreBar(Language l) {
  if (l == Language::English) return {"PAUSED", "FRAME", "LEVEL", "SCORE"};
  return {"PAUSA", "IMAGEN", "NIVEL", "PUNTOS"};
}

}  // namespace pc
