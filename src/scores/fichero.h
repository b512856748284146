// The table of five best scores and its file "zampi.sco": 70 bytes, five rows
// of a 10-byte name ending with a 0 byte and a little-endian signed score.
#pragma once

#include <cstddef>
#include <cstdint>

struct filascore {
  char nombre[10];
  int32_t score;
};

// Fills the table from the file; rows the file does not hold get `defecto`
// and a score of 0.
void LeerTabla(filascore tabla[5], const char* defecto);
// Replaces the file whole, or leaves the old one as it was. False when the
// table could not be saved anywhere.
bool GuardarTabla(const filascore tabla[5]);
// Saves a new row into the table as the file holds it at the moment of the
// save, where its score puts it among the rows there (none of which it
// pushes out when they are all higher): two games that end at once both
// keep their rows. With `en_vez_de`, the row the same name entry saved
// before (with the name typed so far) is taken out first, if the file still
// holds it. False when the table could not be saved.
bool GuardarFila(const filascore& fila, const filascore* en_vez_de = nullptr);

// The table held by the `n` bytes of a table file, as the name entry reads
// it, in plain arrays (for the platform, which sees when a name is saved).
void LeerFilas(const uint8_t* bytes, size_t n, char nombres[5][10], int32_t scores[5]);
