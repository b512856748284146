// The speaker's own side, for the platform (speaker.cpp).
#pragma once


namespace pc {

// The speaker's frequency now, 0 when silent (the theatre relays
// its stage's speaker frame by frame).
double SpeakerFrequency();

void ResetSpeaker();

}  // namespace pc
