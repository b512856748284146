// Whole games checked pass by pass against a second, separate model of the
// rules: the Zampi's movement, pick-ups, enemy steering, timers, cheat keys,
// contacts, bonus items, sound state and level order, with every random draw
// taken from its own copy of the generator. The model starts each life from
// the trace's life line (grid, generator state) and the level table, and must
// then predict every field of every pass line, the generator state of the
// next life line and the death picture of the game over.
#include <cstdio>
#include <random>
#include <set>
#include <sstream>

#include "game/partida.h"
#include "input/TECLADO.h"
#include "input/teclas.h"
#include "juego.h"
#include "levels/niveles.h"

namespace {

using juego::Juego;
using traza::Valor;
using namespace juego;

int Sgn(int a) { return a > 0 ? 1 : a < 0 ? -1 : 0; }

struct Actor {
  int x, y, x1, y1, vx, vy, s, sp1, f, nsp, modo, morir;
  long tiempo;
};

Actor DeInicio(const sprite& r) {
  return {r.x, r.y, r.x1, r.y1, r.vx, r.vy, r.s, r.sp1, r.f, r.nsp, r.modo, 0, 0};
}

const int kMusica[5][10] = {
    {200, 300, 400, 500, 600, 700, 800, 900, 1000, 0},
    {1000, 200, 900, 300, 800, 400, 700, 500, 600, 0},
    {100, 200, 310, 430, 560, 700, 850, 1000, 1200, 0},
    {1000, 100, 800, 100, 1000, 500, 700, 500, 800, 0},
    {1000, 1000, 1000, 1000, 0, 900, 900, 900, 900, 0},
};

class Modelo {
 public:
  std::vector<std::string> fallos;
  long pasadas = 0, vidas_vistas = 0, bonus = 0, comidos = 0, misterios = 0, juegos = 0;
  std::set<int> modos_vistos;

  // A life line: its checks, then the model takes the grid and the level's
  // start records.
  void Vida(const Valor& l) {
    ++vidas_vistas;
    cheat_ = static_cast<int>(l("ch"));
    const auto& k = l["keys"].lista;
    der_ = static_cast<int>(k[0].numero);
    izq_ = static_cast<int>(k[1].numero);
    aba_ = static_cast<int>(k[2].numero);
    arr_ = static_cast<int>(k[3].numero);
    if (!en_juego_) {  // a new game
      en_juego_ = true;
      ++juegos;
      score_ = 0, vidas_ = 3, nivel_ = 0;
      melodia_ = 0, nota_ = 10, sonido_ = 0, mudo_ = 0;
      Leer(l);
    } else if (fin_ == 2) {
      // The same grid as the last pass left it.
      for (int y = 0; y < 11; ++y)
        Igual(l["grid"].lista[y].texto, std::string(g_[y], g_[y] + 20), "grid row", l);
    } else {
      Leer(l);  // the next level's maze file
    }
    Igual(l("lv"), nivel_, "lv", l);
    Igual(l("vi"), vidas_, "vi", l);
    Igual(l("sc"), score_, "sc", l);

    // The board: one draw per interior rubbish cell, column by column.
    int puntos = 0;
    for (int x = 1; x <= 18; ++x)
      for (int y = 1; y <= 9; ++y) {
        const unsigned char c = g_[y][x];
        if (c == '0') Menor(10);
        if (c == '0' || (c >= '2' && c <= '8')) ++puntos;
      }
    puntos_ = puntos;
    Igual(l("pu"), puntos_, "pu", l);
    Igual(l("rng"), static_cast<long long>(rng_), "rng after the board", l);
    rng_ = static_cast<uint32_t>(l("rng"));  // in step again, so one slip is reported once

    z_ = DeInicio(N[nivel_].zampi);
    nfan_ = N[nivel_].nummalos;
    for (int i = 0; i < nfan_; ++i) {
      fan_[i] = DeInicio(N[nivel_].malos[i]);
      modos_vistos.insert(fan_[i].modo);
    }
    tick_ = tickcomer_ = tickveloz_ = 0;
    comer_ = 0;
    fin_ = 0;
  }

  // A pass line; `despues` are the keys held after the pass's retrace wait.
  void Pasada(const Valor& l, const std::set<int>& despues) {
    if (fallos.size() >= 10) return;
    ++pasadas;
    k_.clear();
    for (const Valor& v : l["k"].lista) k_.insert(static_cast<int>(v.numero));
    Paso(despues);

    Igual(l("t"), tick_, "t", l);
    const auto& z = l["z"].lista;
    const int zv[7] = {z_.x, z_.y, z_.vx, z_.vy, z_.s, z_.nsp, z_.morir};
    for (int i = 0; i < 7; ++i) Igual(z[i].numero, zv[i], "z[" + std::to_string(i) + "]", l);
    Igual(static_cast<long long>(l["f"].lista.size()), nfan_, "enemies", l);
    for (int k = 0; k < nfan_ && k < static_cast<int>(l["f"].lista.size()); ++k) {
      const auto& f = l["f"].lista[k].lista;
      const Actor& m = fan_[k];
      const int fv[6] = {m.x, m.y, m.vx, m.vy, m.nsp, m.morir};
      for (int i = 0; i < 6; ++i)
        Igual(f[i].numero, fv[i], "f[" + std::to_string(k) + "][" + std::to_string(i) + "]", l);
    }
    Igual(l("sc"), score_, "sc", l);
    Igual(l("pu"), puntos_, "pu", l);
    Igual(l("vi"), vidas_, "vi", l);
    Igual(l("lv"), nivel_, "lv", l);
    Igual(l("co"), comer_, "co", l);
    Igual(l("fin"), fin_, "fin", l);
    const auto& snd = l["snd"].lista;
    const int sv[4] = {melodia_, nota_, sonido_, mudo_};
    for (int i = 0; i < 4; ++i) Igual(snd[i].numero, sv[i], "snd[" + std::to_string(i) + "]", l);
  }

  void Fin(const Valor& l) {
    en_juego_ = false;
    Igual(l("pic"), Menor(4) + 1, "death picture", l);
    Igual(l("sc"), score_, "sc", l);
  }

 private:
  // The generator, again: state times 22695477 plus 1, bits 16..30.
  uint32_t rng_ = 1;
  int Menor(int n) {
    rng_ = rng_ * 22695477u + 1u;
    return static_cast<int>(((rng_ >> 16) & 0x7FFF) * n / 32768);
  }

  unsigned char g_[13][20];
  Actor z_{}, fan_[10]{};
  int nfan_ = 0;
  long tick_ = 0, tickcomer_ = 0, tickveloz_ = 0;
  long score_ = 0;
  int vidas_ = 0, nivel_ = 0, puntos_ = 0, comer_ = 0, fin_ = 0, cheat_ = 0;
  int melodia_ = 0, nota_ = 10, sonido_ = 0, mudo_ = 0;
  int der_ = 77, izq_ = 75, aba_ = 80, arr_ = 72;
  bool en_juego_ = false;
  std::set<int> k_;

  void Leer(const Valor& l) {
    for (int y = 0; y < 11; ++y) {
      const std::string& fila = l["grid"].lista[y].texto;
      Igual(static_cast<long long>(fila.size()), 20, "grid row length", l);
      for (int x = 0; x < 20; ++x) g_[y][x] = static_cast<unsigned char>(fila[x]);
    }
    for (int y = 11; y < 13; ++y)
      for (int x = 0; x < 20; ++x) g_[y][x] = '1';
  }

  template <class A, class B>
  void Igual(const A& visto, const B& esperado, const std::string& que, const Valor& l) {
    if (visto == static_cast<A>(esperado) || fallos.size() >= 10) return;
    std::ostringstream o;
    o << que << ": trace " << visto << ", model " << esperado << " at r=" << l("r")
      << " t=" << tick_ << " lv=" << nivel_;
    fallos.push_back(o.str());
  }

  bool Tiene(int code) const { return k_.count(code) != 0; }
  void Melodia(int k) { melodia_ = k, nota_ = 0; }

  // ---- the Zampi ----
  bool Muro(int F) const { return F >= 0 && g_[F / 20][F % 20] == '1'; }
  int Plano() const { return 20 * (z_.y / 16) + z_.x / 16; }

  void MoverZampi() {
    z_.x1 = z_.x, z_.y1 = z_.y;
    if (Tiene(der_) && z_.y % 16 == 0 && !Muro(Plano() + 1)) z_.vx = z_.s, z_.vy = 0;
    if (Tiene(izq_) && z_.y % 16 == 0 && !Muro(Plano() - 1)) z_.vx = -z_.s, z_.vy = 0;
    if (z_.x % 16 == 0 && z_.x != 0 && z_.x != 304 && Muro(Plano() + Sgn(z_.vx))) z_.vx = 0;
    z_.x += z_.vx;
    if (z_.x < 0) z_.x += 304;
    if (z_.x > 304) z_.x -= 304;
    if (Tiene(aba_) && z_.x % 16 == 0 && !Muro(Plano() + 20)) z_.vy = z_.s, z_.vx = 0;
    if (Tiene(arr_) && z_.x % 16 == 0 && !Muro(Plano() - 20)) z_.vy = -z_.s, z_.vx = 0;
    z_.y += z_.vy;
    if (z_.y < 0) z_.y += 160;
    if (z_.y > 160) z_.y -= 160;
    if (z_.y % 16 == 0 && z_.y / 16 < 10 && Muro(Plano() + 20 * Sgn(z_.vy))) z_.vy = 0;
    if (z_.vx != 0) z_.x -= z_.x % (z_.vx < 0 ? -z_.vx : z_.vx);
    if (z_.vy != 0) z_.y -= z_.y % (z_.vy < 0 ? -z_.vy : z_.vy);
  }

  // ---- an enemy's decision on a cell ----
  void Decidir(Actor* e) {
    const int sx = e->x / 16, sy = e->y / 16;
    const int zx = z_.x / 16, zy = z_.y / 16;
    int modo = e->modo;
    int cx[4], cy[4], np = 0;
    auto abierta = [&](int fila, int col) { return g_[fila][col] != '1'; };
    if (sy < 10 && abierta(sy + 1, sx)) cx[np] = 0, cy[np] = e->s, ++np;
    if (sy > 0 && abierta(sy - 1, sx)) cx[np] = 0, cy[np] = -e->s, ++np;
    if (sx < 19 && abierta(sy, sx + 1)) cx[np] = e->s, cy[np] = 0, ++np;
    if (sx > 0 && abierta(sy, sx - 1)) cx[np] = -e->s, cy[np] = 0, ++np;
    const int b = Menor(3);
    int a = Menor(np);
    if (b == 0 && (modo == 1 || modo == 2 || modo == 5 || modo == 6)) modo = 0;
    if (modo == 2 || modo == 4 || modo == 6 || modo == 8) {
      int mejor = -1000;
      for (int i = 0; i < np; ++i) {
        const int v = cx[i] * (zx - sx) + cy[i] * (zy - sy);
        if (v > mejor) mejor = v, a = i;
      }
    }
    if (modo == 1 || modo == 3 || modo == 5 || modo == 7) {
      for (int i = 0; i < np; ++i) {
        int xa = sx, ya = sy;
        while (xa >= 0 && xa <= 19 && ya >= 1 && ya <= 10 && g_[ya][xa] != '1') {
          if (xa == zx && ya == zy) a = i;
          xa += Sgn(cx[i]);
          ya += Sgn(cy[i]);
        }
      }
    }
    if (comer_ == 1) {
      modo = 10;
      int mejor = 1000;
      for (int i = 0; i < np; ++i) {
        const int v = cx[i] * (zx - sx) + cy[i] * (zy - sy);
        if (v < mejor) mejor = v, a = i;
      }
    }
    if (np == 0) {
      e->vx = e->vy = 0;
    } else {
      if ((modo < 5 || np < 3) && -cx[a] == e->vx && -cy[a] == e->vy) ++a;
      if (a >= np) a = 0;
      e->vx = cx[a], e->vy = cy[a];
    }
    Grupo(e);
  }

  static void Grupo(Actor* e) {
    e->nsp = e->sp1;
    if (e->vx < 0) e->nsp = e->sp1 + e->f;
    if (e->vy > 0) e->nsp = e->sp1 + 2 * e->f;
    if (e->vy < 0) e->nsp = e->sp1 + 3 * e->f;
  }

  void Comer(Actor* e) {
    score_ += 100;
    e->morir = 1, e->tiempo = tick_, e->nsp = 56;
    Melodia(2);
    ++comidos;
  }

  // ---- one pass ----
  void Paso(const std::set<int>& despues) {
    if (z_.morir == 0) {
      MoverZampi();
    } else if (tick_ > z_.tiempo + 150) {
      --vidas_;
      fin_ = 2;
    } else if (tick_ > z_.tiempo + 60) {
      z_.nsp = 39;
    } else if (tick_ > z_.tiempo + 40) {
      z_.nsp = 38;
    } else if (tick_ > z_.tiempo + 20) {
      z_.nsp = 37;
    }

    const int xm = (z_.x + 8) / 16, ym = (z_.y + 8) / 16;
    unsigned char& celda = g_[ym][xm];
    if (celda == '8') {
      celda = static_cast<unsigned char>('2' + Menor(6));
      ++misterios;
    }
    const unsigned char c = celda;
    if (c == '0' || (c >= '2' && c <= '7')) {
      celda = ' ';
      --puntos_;
      if (c == '0') score_ += 10, Melodia(0);
      if (c == '2') score_ += 50, comer_ = 1, tickcomer_ = tick_ + 180, Melodia(1);
      if (c == '3') z_.s = 4, tickveloz_ = tick_ + 300;
      if (c == '4') z_.s = 1, tickveloz_ = tick_ + 300;
      if (c == '5') {
        if (vidas_ < 7)
          ++vidas_;
        else
          score_ += 1000;
      }
      if (c == '6') score_ += 200;
      if (c == '7')
        for (int k = 0; k < nfan_; ++k) Comer(&fan_[k]);
    }

    for (int k = 0; k < nfan_; ++k) {
      Actor& m = fan_[k];
      if (m.morir == 0) {
        m.x1 = m.x, m.y1 = m.y;
        m.x += m.vx, m.y += m.vy;
        if (m.x % 16 == 0 && m.y % 16 == 0) Decidir(&m);
      } else if (tick_ > m.tiempo + 180) {
        m.morir = 0;
      } else if (tick_ > m.tiempo + 60) {
        const sprite& r = N[nivel_].malos[k];
        m.x1 = m.x, m.y1 = m.y;
        m.x = r.x, m.y = r.y, m.vx = r.vx, m.vy = r.vy;
        m.nsp = m.sp1;
      } else if (tick_ > m.tiempo + 40) {
        m.nsp = 58;
      } else if (tick_ > m.tiempo + 20) {
        m.nsp = 57;
      }
    }

    if (tick_ == tickveloz_) z_.s = 2;
    if (cheat_ == 1) {
      if (Tiene(2)) z_.s = 1;
      if (Tiene(3)) z_.s = 2;
      if (Tiene(4)) z_.s = 4;
      if (Tiene(5)) puntos_ = 0;
      if (Tiene(11)) comer_ = 1, tickcomer_ = tick_ + 192;
    }
    z_.vx = Sgn(z_.vx) * z_.s;
    z_.vy = Sgn(z_.vy) * z_.s;
    if (z_.morir == 0) Grupo(&z_);
    if (tickcomer_ < tick_) comer_ = 0;

    for (int k = 0; k < nfan_; ++k) {
      Actor& m = fan_[k];
      const int dx = z_.x - m.x, dy = z_.y - m.y;
      if (!(dx > -16 && dx < 16 && dy > -16 && dy < 16) || m.morir != 0) continue;
      if (comer_ == 1) {
        Comer(&m);
      } else if (!(cheat_ == 1 && Tiene(57)) && z_.morir == 0) {
        z_.morir = 1, z_.nsp = 36, z_.tiempo = tick_;
      }
    }

    if (nota_ >= 10 && comer_ != 0) Melodia(4);
    ++tick_;

    if (tick_ % 1200 == 1000) Bonus();

    if (nota_ < 10) {
      sonido_ = kMusica[melodia_][nota_];
      ++nota_;
    }
    if (puntos_ == 0) {
      fin_ = 3;
      if (++nivel_ >= 20) nivel_ = 10;
    }
    if (despues.count(1)) fin_ = 1;
  }

  void Bonus() {
    bool hay = g_[0][0] != '1';
    for (int y = 1; y <= 9; ++y)
      for (int x = 1; x <= 18; ++x) hay = hay || g_[y][x] != '1';
    if (!hay) return;  // nowhere to put it: no draw at all
    int x = 0, y = 0;
    while (g_[y][x] == '1') {
      x = 1 + Menor(18);
      y = 1 + Menor(9);
    }
    const unsigned char antes = g_[y][x];
    // Only cells counted already (rubbish and items) leave the count alone.
    if (!(antes == '0' || (antes >= '2' && antes <= '8'))) ++puntos_;
    g_[y][x] = static_cast<unsigned char>('2' + Menor(7));
    ++bonus;
  }
};

// Plays like a restless player, in answer to the trace; feeds every line to
// the model with the keys it knows are held.
class Piloto {
 public:
  Modelo modelo;
  long pasadas_maximas = 0;
  bool barra_siempre = false;
  int finales = 0;
  std::vector<std::string> errores;

  void Fallo(const std::string& que) {
    if (errores.size() < 5) errores.push_back(que);
  }
  void Linea(const Valor& l);

 private:
  std::mt19937 rng_{7031};
  std::set<int> puestas_;  // keys the pilot holds now
  std::set<int> antes_;    // ... and held when the last pass line came
  bool primera_ = false;
  int direccion_ = -1;
  long en_juego_ = 0;

  void Poner(int code, bool abajo) {
    if (abajo == (puestas_.count(code) != 0)) return;
    pc::HostKeyByte(static_cast<uint8_t>(abajo ? code : code | 0x80));
    if (abajo)
      puestas_.insert(code);
    else
      puestas_.erase(code);
  }
};

void Piloto::Linea(const Valor& l) {
  const std::string& ev = l["ev"].texto;
  if (ev == "life") {
    modelo.Vida(l);
    primera_ = true;
    return;
  }
  if (ev == "over") {
    modelo.Fin(l);
    ++finales;
    pc::HostQuit();
    return;
  }
  // A key reaches the table with the first retrace wait after it is sent:
  // the pass starts with what was sent before the previous pass line (or
  // with everything, after the fades between lives), and what the pilot
  // holds now arrives with this pass's own retrace wait.
  std::set<int> k;
  for (const Valor& v : l["k"].lista) k.insert(static_cast<int>(v.numero));
  if (k != (primera_ ? puestas_ : antes_) && errores.size() < 5)
    errores.push_back("keys at the start of the pass at r=" + std::to_string(l("r")));
  primera_ = false;
  antes_ = puestas_;
  modelo.Pasada(l, puestas_);
  ++en_juego_;

  const int dir[4] = {TeclaDerecha, TeclaIzquierda, TeclaAbajo, TeclaArriba};
  if (direccion_ < 0 || rng_() % 30 == 0) {
    if (direccion_ >= 0) Poner(dir[direccion_], false);
    direccion_ = static_cast<int>(rng_() % 5) - 1;  // -1: no key for a while
    if (direccion_ >= 0) Poner(dir[direccion_], true);
  } else if (rng_() % 25 == 0) {
    Poner(dir[rng_() % 4], true);  // a second key held together
  } else {
    for (int d : dir)
      if (direccion_ < 0 || d != dir[direccion_]) Poner(d, false);
  }
  // Immune most of the time while lives are few; cheat keys once in a while.
  const bool barra = barra_siempre ? l("vi") <= 2 || rng_() % 300 != 0 : rng_() % 2 == 0;
  Poner(kTeclaBarra, barra);
  Poner(kTecla4, rng_() % 2500 == 0);
  Poner(kTecla0, rng_() % 700 == 0);
  Poner(kTecla1, rng_() % 900 == 0);
  Poner(kTecla2, rng_() % 900 == 0);
  Poner(kTecla3, rng_() % 900 == 0);
  if (en_juego_ >= pasadas_maximas) Poner(kTeclaEsc, true);
}

class Modelado : public Juego {
 protected:
  void Jugar(Piloto* piloto, bool con_trampa) {
    FILE* f = traza::AbrirEscucha(piloto);
    ASSERT_NE(f, nullptr);
    pc::SetTrace(f);
    pc::SetFrameLimit(3000000);
    std::string guion;
    auto ev = [&](uint64_t r, const std::string& que) {
      guion += std::to_string(r) + " " + que + "\n";
    };
    if (con_trampa) {  // K, M and P held together on the menu page
      for (int k : {37, 50, 25}) ev(kMenu, "down " + std::to_string(k));
      for (int k : {37, 50, 25}) ev(kMenu + 1, "up " + std::to_string(k));
    }
    ev(kMenu + 2, "down 2");
    ev(kMenu + 3, "up 2");
    Correr(guion);
    pc::SetTrace(nullptr);
    std::fclose(f);
    for (const std::string& s : piloto->errores) ADD_FAILURE() << s;
    for (const std::string& s : piloto->modelo.fallos) ADD_FAILURE() << s;
    EXPECT_EQ(piloto->finales, 1);
    EXPECT_EQ(piloto->modelo.juegos, 1);
    std::printf("model: %ld passes, %ld lives, %ld bonus items, %ld eaten, %ld mystery\n",
                piloto->modelo.pasadas, piloto->modelo.vidas_vistas, piloto->modelo.bonus,
                piloto->modelo.comidos, piloto->modelo.misterios);
  }
};

TEST_F(Modelado, CheatGameMatchesTheModelPassByPass) {
  Piloto piloto;
  piloto.pasadas_maximas = 60000;
  piloto.barra_siempre = true;
  Jugar(&piloto, true);
  EXPECT_GE(piloto.modelo.pasadas, 60000);
  EXPECT_GT(piloto.modelo.bonus, 20);
  EXPECT_GT(piloto.modelo.comidos, 20);
  EXPECT_GT(piloto.modelo.misterios, 0);
  EXPECT_GT(piloto.modelo.vidas_vistas, 3);
  for (int m = 0; m <= 8; ++m) EXPECT_TRUE(piloto.modelo.modos_vistos.count(m)) << "mode " << m;
}

TEST_F(Modelado, PlainGameToTheGameOverMatchesTheModel) {
  Piloto piloto;
  piloto.pasadas_maximas = 200000;  // the enemies end it long before
  Jugar(&piloto, false);
  EXPECT_GT(piloto.modelo.pasadas, 300);
  EXPECT_GE(piloto.modelo.vidas_vistas, 3);
}

}  // namespace
