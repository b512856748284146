/*
 * Gives the platform's runner BasurixMain and the game's hooks.
 */
#include "run/run.h"
#include "shell/BASURIX.h"
#include "shell/ganchos.h"

int main(int argc, char** argv) { return pc::Run(argc, argv, BasurixMain, GanchosDelJuego()); }
