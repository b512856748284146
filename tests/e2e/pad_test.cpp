// A game played with a gamepad through the input script: after the key
// screen has bound D, A, W and S, the d-pad and the stick steer the Zampi
// with those keys, and the pad's buttons start the game, exactly as the
// same keys pressed on the keyboard.
#include <string>

#include "input/TECLADO.h"
#include "input/teclas.h"
#include "juego.h"

namespace {

using juego::Juego;

// The key screen from the menu (the key 2), then D, A, W, S; `rest` plays the game.
std::string Guion(const std::string& rest) {
  return "440 down 3\n441 up 3\n"
         "700 down 32\n700 up 32\n700 down 30\n700 up 30\n700 down 17\n700 up 17\n700 down 31\n700 "
         "up 31\n" +
         rest + "2600 quit\n";
}

class PadGame : public Juego {
 protected:
  // One run from power-on, with the cursor keys bound as at every start.
  std::vector<std::string> Jugar(const std::string& guion) {
    Encender();
    TeclaDerecha = kTeclaDerecha;
    TeclaIzquierda = kTeclaIzquierda;
    TeclaArriba = kTeclaArriba;
    TeclaAbajo = kTeclaAbajo;
    pc::GameHooks hooks;
    hooks.keys[0] = &TeclaDerecha;
    hooks.keys[1] = &TeclaIzquierda;
    hooks.keys[2] = &TeclaArriba;
    hooks.keys[3] = &TeclaAbajo;
    pc::SetGameHooks(hooks);
    Correr(guion);
    pc::SetGameHooks(pc::GameHooks());
    return Texto();
  }
};

TEST_F(PadGame, DpadAndStickSteerWithTheRedefinedKeys) {
  const std::vector<std::string> keys =
      Jugar(Guion("1200 down 2\n1201 up 2\n"
                  "2200 down 32\n2280 up 32\n2280 down 31\n2340 up 31\n2340 down 30\n2400 up "
                  "30\n2400 down 17\n2460 up 17\n"));
  const std::vector<std::string> pad = Jugar(
      Guion("1200 pad down a\n1201 pad up a\n"
            "2200 pad down dpright\n2280 pad up dpright\n"
            "2280 pad axis lefty 32767\n2340 pad axis lefty 200\n"
            "2340 pad down dpleft\n2400 pad up dpleft\n"
            "2400 pad axis lefty -30000\n2430 pad axis lefty -12000\n2460 pad axis lefty -8000\n"));
  const std::vector<std::string> still = Jugar(Guion("1200 down 2\n1201 up 2\n"));
  ASSERT_GT(keys.size(), 300u);  // a life and its passes
  EXPECT_NE(keys, still);        // the steering moved the Zampi
  ASSERT_EQ(pad.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(pad[i], keys[i]) << "trace line " << i + 1;
  EXPECT_NE(keys[0].find("\"keys\":[32,30,31,17]"), std::string::npos) << keys[0];
}

}  // namespace
