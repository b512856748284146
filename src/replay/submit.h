// Scores sent to a world score server, each with the replay that proves it.
// A submission is the JSON body
//   {"name": ..., "score": ..., "version": ..., "data": ..., "replay": ...}
// with the name and score as saved in the table, the game's version and data
// digest (version.h) and the replay of the run up to that game's name entry
// (replay.h). The server plays the replay itself and keeps the score only
// when its last game gives exactly that name and score.
#pragma once

#include <cstdint>
#include <string>

#include "app/options.h"

namespace pc {

// --submit FILE --server URL; returns the exit status.
int Submit(const Options& o, int (*game)());

struct Submission {
  std::string name;
  int32_t score = 0;
  std::string version, data, replay;
};

std::string SubmissionBody(const Submission& s);
// The body is a submission: a JSON object with the five fields, of their types.
bool IsSubmission(const std::string& body);
// A queued submission: read as the data files are (a FIFO, a device or a
// directory named *.json is none), at most 4 MiB, and a submission; false,
// with `why` (one line, safe to print), when it is not.
bool ReadQueued(const std::string& path, std::string* body, std::string* why);

struct Reply {
  int status = 0;     // the HTTP status; 0 when no answer came
  std::string body;   // the server's answer
  std::string error;  // why no answer came
};
// POSTs a submission body to SERVER/api/v1/scores (SERVER: http[s]://HOST[:PORT][/PREFIX]).
Reply Post(const std::string& server, const std::string& body);

// Sending in the background: after each name entry the run queues the
// score with its replay in QueueDir() and a thread of its own sends it; the
// game never waits for the network. What cannot be sent is said in one line
// on stderr and waits in the queue, which is sent at the next start; a score
// is dropped only when the server played its replay and it does not prove
// it (422). A queued file that is no submission is said once and left there.
bool StartSubmitting(const std::string& server, std::string* error);
// Sends on for a second at most, then stops between two files (cutting off
// a send under way); what is left waits for the next start.
void StopSubmitting();
std::string QueueDir();  // PlayerDir()/submissions

}  // namespace pc
