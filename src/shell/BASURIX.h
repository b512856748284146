// BASURIX: the program's start-up, attract cycle and shut-down.
#pragma once

#include <cstddef>

// The allocator of the picture buffers; a test can make it fail.
extern void* (*AsignarMemoria)(size_t);

// The program: start-up, attract loop, shut-down. Returns the exit status.
int BasurixMain();
