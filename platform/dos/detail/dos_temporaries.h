// The files a copy is written to beside its target before it takes the
// target's place (platform/dos/dos_files.h): unnamed files of the target's
// folder, or temporaries named ".korvanta-copy.PID.N" that the program
// writing them holds locked, so that a later program tells a killed copy's
// leftovers from a copy still being written. Internal to the DOS files.
#pragma once

#include <string>

#include "platform/dos/detail/dos_host_walk.h"
#include "platform/dos/dos_replacements.h"

namespace korvanta::detail {

// Opens the file a replacement is written to, in the target's folder: for a
// new name an unnamed file, linked in once whole, so a kill leaves nothing
// behind; to replace a file a temporary name (and where the file system has
// no unnamed files), which this program holds locked while it writes.
// -1 with errno on a failure.
int open_replacement_file(int folder, DosReplacements& replacements, PendingReplacement& pending);

// Links an unnamed file into the folder under `name`: by the descriptor's
// own link in /proc, or, without /proc, by the descriptor itself where the
// process may.
bool link_unnamed(int fd, int folder_fd, const std::string& name);

// Removes a temporary, keeping the folder's listing in step.
void remove_temporary(int folder_fd, const std::string& name);

// Removes what copies killed before they could clean up left in the folder:
// the temporaries no process holds locked. Once per folder and program: a
// killed copy's leftovers are there before this program begins.
void remove_stale_temporaries(int folder_fd, DosReplacements& replacements);

// Gives the file `place` names a copy of its own under that name (its bytes,
// mode and times), put in its place as COPY puts a replacement, so that the
// file's other names (hard links) keep what they hold. False when no copy
// could be put there (a folder that refuses changes included); the file is
// then as it was.
bool give_own_copy(const HostPlace& place);

}  // namespace korvanta::detail
