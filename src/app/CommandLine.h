// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zorvik::commandline {

// Whether this start is a command for the running Zorvik (`zorvik status`, `zorvik --help`, ...)
// rather than the start of Zorvik itself. Only no arguments at all, or the toolkit's own options
// (`-platform ...`), start Zorvik; an option that is not understood is a command that fails.
bool isCommand(int argc, char** argv);

// Runs one command against the Zorvik of this session over the session bus and returns the process
// status: 0 done, 1 refused or failed, 2 not understood, 3 no Zorvik runs. Never starts Zorvik.
int run(int argc, char** argv);

} // namespace zorvik::commandline
