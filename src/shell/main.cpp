#include "common/globales.h"
#include "input/TECLADO.h"
#include "pc/run.h"
#include "scores/fichero.h"
#include "scores/puntuaciones.h"
#include "shell/BASURIX.h"
#include "text/TEXTO.h"

int main(int argc, char** argv) {
  pc::GameHooks hooks;
  hooks.keys[0] = &TeclaDerecha;
  hooks.keys[1] = &TeclaIzquierda;
  hooks.keys[2] = &TeclaArriba;
  hooks.keys[3] = &TeclaAbajo;
  hooks.cheat = &cheat;
  hooks.read_table = LeerFilas;
  hooks.language = &idioma;
  hooks.letters = PaintLetrero;
  hooks.name_entry = NombreEnCurso;
  hooks.keep_name = GuardarNombreEnCurso;
  return pc::Run(argc, argv, BasurixMain, hooks);
}
