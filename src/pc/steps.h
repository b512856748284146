// What the machine calls at its steps that the rooms above it keep: plain
// calls, declared here so that the machine includes nothing above it, and
// defined by the part named (on the web page a call through a pointer could
// not wait, and the stage's calls wait).
#pragma once

#include <cstdint>

namespace pc {

// replay/stage.cpp, replay/stage_web.cpp: the theatre's stage at every
// retrace wait of a replay's game it plays, once the display of that retrace
// is complete and before its keys are handed over; and at the replay's end,
// before the run stops (where a stage in this process holds the last frame).
// Nothing without a stage.
void StageRetrace(uint64_t retrace);
void StageEnd();

// replay/record.cpp: every byte the game receives, at the current retrace.
void RecordByte(uint8_t byte);

// app/screenshot.cpp: the screenshots due at this retrace (pc::due says
// when one is).
void TakeScreenshots(uint64_t retrace);

// app/settings.cpp: at every retrace with a window, the bound keys compared
// with the settings'.
void NoticeBoundKeys();

// Each part above back to power-on, from pc::Reset().
void ResetRecord();       // replay/record.cpp
void ResetScreenshots();  // app/screenshot.cpp
void ResetSettings();     // app/settings.cpp

}  // namespace pc
