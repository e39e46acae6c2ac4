#pragma once
// The print flow: the pages the choice asks for, each printed experiment
// shown first (loaded, aligned, simulated) and its errors computed on a
// working copy, then drawn onto a paged device (a printer or a PDF writer)
// one page after the other.
#include <QString>

#include <functional>

#include "page_plan.h"
#include "page_texts.h"
#include "session/session.h"

class QPagedPaintDevice;

namespace korvel::print {

// The current local time and date as the page headers show them.
report::PrintTime PrintTimeNow();

// Told before each page is drawn (page 1..pages); returning false stops
// the printout there, the pages drawn so far being kept.
using PrintProgress = std::function<bool(int page, int pages)>;

// Prints the report of `session`'s project onto `device`, which must not
// yet have a painter; `current` is the experiment printed for "Current
// experiment". Showing leaves the last printed experiment current and its
// simulation in the buffers; the errors computed for the printout are not
// kept in the project. Returns the number of pages drawn (0: nothing to
// print, as when the current experiment has no domain). A spectral file that cannot
// be read throws the loader's error; the pages drawn so far stay.
int PrintReport(QPagedPaintDevice& device, Session& session, const report::PrintChoice& choice, int current,
                const report::PrintTime& when, const PrintProgress& progress = {});

}  // namespace korvel::print
