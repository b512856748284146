// The sign of a number: 1, 0 or -1. Steering and movement both turn a
// velocity into a direction with it.
#pragma once

inline int Signo(int a) { return a > 0 ? 1 : a < 0 ? -1 : 0; }
