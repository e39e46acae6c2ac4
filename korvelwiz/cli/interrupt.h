#pragma once
// Ctrl-C during long work: the first SIGINT or SIGTERM only asks the work
// to stop at its next step (a fit keeps its best point); the command then
// ends in order. A second one ends the program at once.
namespace korvel::cli {

void CatchInterrupt();
bool StopRequested();

// The number of threads `--jobs` defaults to: the machine's cores.
int DefaultJobs();

}  // namespace korvel::cli
