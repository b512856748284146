// The machine as a backend is handed it (pc::Host).
#include "pc/backend.h"
#include "pc/hooks.h"
#include "pc/lettering.h"
#include "pc/pad.h"
#include "pc/pc.h"

namespace pc {

// The reference may be kept for the whole run, since it names one static table that no call
// rebuilds.
const Host& MachineHost() {
  // Filled by position: the order here must follow that of Host's members, or a backend calls the
  // wrong function wherever two signatures agree.
  static const Host host = {
      SnapshotInto,
      DisplaySize,
      TakeDisplayWrites,
      DisplayColours,
      FrameBuffer,
      Dac,
      HostKeyByte,
      HostQuit,
      HostPointer,
      QuitRequested,
      ScreenshotKey,
      BoundKey,
      HostPadButton,
      HostPadAxis,
      HostPadGone,
      PadButtonNamed,
      PadAxisNamed,
      OpenData,
      DrawWords,
      WordsWidth,
  };
  return host;
}

}  // namespace pc
