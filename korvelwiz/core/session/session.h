#pragma once
// The program's one project with the engine buffers and the working copy,
// and the routines every front end drives: showing an experiment (load,
// frequency corrections, align, simulate), the quick simulation after a
// parameter change, opening a project and the result files.
#include <memory>
#include <string>

#include "engine/sim_buffers.h"
#include "project/records.h"

namespace korvel {

// The buffers' diagnostic sink writes a singular-matrix diagnostic beside
// the project file the session holds at that moment (MtpFileName), so it
// follows an open or a save; the session is neither copied nor moved, since
// that sink refers to it.
struct Session {
  Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Project project;
  std::unique_ptr<SimBuffers> buffers = MakeSimBuffers();
  Tvrecica work;  // the working copy used by the handlers
};

// Makes a session on the heap (the project records are large).
std::unique_ptr<Session> MakeSession();

// Shows experiment i (1..ExperimentCount): loads its spectra from
// ProjectDir, initialises the per-spectrum frequency corrections
// (ExpParams 1..SpectrumCount), aligns and simulates. Throws the loader's
// SpectrumError when a spectral file cannot be read; the experiment in the
// project is then unchanged.
void ShowExperiment(Session& session, int i);

// The same on buffers and a working copy of the caller's own, leaving
// CurrentExperiment alone: threads that each show different experiments of
// one project use it. Only experiment i of the project is written.
void ShowExperiment(Project& project, int i, SimBuffers& buf, Tvrecica& work);

// Re-simulates the current experiment with its current values (after a
// parameter change) and copies it back. Returns the fitness.
float QuickSimulation(Session& session);

// Folder of a file path, with a trailing separator; empty for a bare name.
std::string FolderOfPath(const std::string& path);

// Reads an .mtp file as opening does: ProjectDir becomes the file's folder,
// every experiment is shown once in turn, then the experiments are sorted by
// fitness when `sort` is true (the window does; the command line keeps the
// file order unless asked), and experiment 1 is shown. A file that cannot be
// read leaves the project as it was.
using ProgressFn = void (*)(int done, int total, void* user);
void OpenProject(Session& session, const std::string& path, bool sort = true,
                 ProgressFn progress = nullptr, void* user = nullptr);

// Name of the result file of an experiment: spectrum 1's file name without
// its last four characters, "_", the last spectrum's likewise, ".dat".
std::string ResultFileName(const Tspcmf& exp);

// The folder of a project's result files: "<project>_results" beside the
// project file, named after the project file without its extension
// ("tempo.mtp" gives "tempo_results/"), with a trailing separator. The .mtp
// file has no place for the name, so it is derived and never stored.
std::string ResultsFolder(const std::string& mtp_path);

// Shows experiment i, then writes its result file (1024 lines of field,
// corrected experiment, simulation and domains per spectrum, "; "-separated)
// into `dir` (empty: the current folder), making the folder when it does
// not exist. Returns the path written. Throws ResultFileClash, writing
// nothing, when that path is a file the project reads (its .mtp or a
// spectral file), and common::FileError when the folder cannot be made.
std::string WriteResultFile(Session& session, int i, const std::string& dir);

// Result file text of the experiment currently in the buffers.
std::string ResultFileText(const Tspcmf& exp, const SimBuffers& buf);

}  // namespace korvel
