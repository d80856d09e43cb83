#pragma once
// Putting files in place all or nothing. An install is planned first (every
// file it writes, every folder it makes), the plan is written to a journal,
// and only then is anything touched: every new copy is written under a
// hidden name beside its target and flushed, its identity recorded in the
// journal; then each file that will be replaced is renamed aside in its own
// folder and the new copy renamed into place. The folders are flushed and
// the journal committed before any old copy is deleted. Any failure puts
// every saved file back and removes every added file and folder. A run that
// is killed half-way leaves the journal; the next run rolls the install back
// from it, restoring a file only while the file in place is still the one
// the install put there (or, when the journal says it was complete, only
// removes the saved files).

#include "update/install_plan.h"

#include <filesystem>
#include <functional>

namespace update {

enum class ApplyResult { Applied, RolledBack, RollbackFailed };

// Runs before file `index` of the plan is renamed into place (every new copy
// is written by then); false fails that file. A seam for tests that need a
// failure at a chosen point.
using BeforeFile = std::function<bool(std::size_t index)>;

// Carries the plan out with `journal` as its record. RolledBack: it failed
// and everything is as it was, the journal removed. RollbackFailed: some
// file could not be put back; the journal stays for the next run.
ApplyResult apply_plan(const InstallPlan& plan, const std::filesystem::path& journal,
                       const BeforeFile& before_file = {});

// Settles what a journal left by a killed run describes. True when there
// was none or it was settled (and removed); false while files could not be
// put back (the journal stays).
bool recover_from_journal(const std::filesystem::path& journal);

}  // namespace update
