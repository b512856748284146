/*
 * Hands the platform pointers to the game's own variables, so that it sees them as they change,
 * and the functions it may call.
 */
#include "shell/ganchos.h"

#include "common/globales.h"
#include "input/TECLADO.h"
#include "scores/fichero.h"
#include "scores/puntuaciones.h"
#include "text/TEXTO.h"

pc::GameHooks GanchosDelJuego() {
  pc::GameHooks ganchos;
  // The order is right, left, up, down.
  ganchos.keys[0] = &TeclaDerecha;
  ganchos.keys[1] = &TeclaIzquierda;
  ganchos.keys[2] = &TeclaArriba;
  ganchos.keys[3] = &TeclaAbajo;
  ganchos.cheat = &cheat;
  ganchos.read_table = LeerFilas;
  ganchos.language = &idioma;
  ganchos.letters = PaintLetrero;
  ganchos.name_entry = NombreEnCurso;
  ganchos.keep_name = GuardarNombreEnCurso;
  return ganchos;
}
