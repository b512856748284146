// The player's steering and motion, and the small helpers around it.
#pragma once

void MoverZampi();
int Signo(int a);
int choque(int x1, int y1, int x2, int y2);
