// Files by handle, with DOS's answers: open, create, read, write, position,
// length and close of host files inside the mapped drives (DOS functions
// 3Ch-42h). Each call returns 0 or a DOS code (platform/dos/dos_codes.h); a
// device error is remembered as a critical error (platform/dos/dos_critical.h)
// and the call returns 83. Handles live in the shared DOS state and their
// host descriptors stay open across exec, so open files survive a hand-over.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/dos/dos_replacements.h"
#include "platform/dos/dos_state.h"

namespace korvanta {

enum class SeekOrigin : uint8_t { start = 0, current = 1, end = 2 };

// Opens an existing file. Read-only files (no owner write bit) refuse write
// access with 5, folders 5, missing files 2, missing folders 3. On a
// write-protected drive the open succeeds and writes fail with critical
// error 0. A device name gives a device handle. Full handle table: 4.
uint16_t dos_open(DosState& state, std::string_view path, DosAccess access, uint16_t& handle);

// Creates a file, or empties an existing one, open for reading and writing;
// `read_only` gives the new file the read-only attribute. An existing
// read-only file or a folder: 5. A write-protected drive: critical error 0.
uint16_t dos_create(DosState& state, std::string_view path, bool read_only, uint16_t& handle);

// Creates a file that is to replace `path` (or become it, when missing), as
// DOS's create would, but under a name DOS cannot see in the same folder;
// the target stays as it was until dos_commit_replacement. The copy is
// pending in `replacements`, the program's own list (its process context's).
// Same checks and codes as dos_create. Temporaries that a killed program
// left in that folder are removed first, once per folder and program.
uint16_t dos_create_replacement(DosState& state, DosReplacements& replacements, std::string_view path,
                                uint16_t& handle);

// Flushes the replacement to the disk (when it replaces a file), closes it
// and puts it in its target's place: a hard link as target is replaced, not
// written through. On a failure the copy is removed and the target is left
// as it was. For a handle of dos_create or a device, the same as dos_close.
uint16_t dos_commit_replacement(DosState& state, DosReplacements& replacements, uint16_t handle);

// Gives a replacement up: closes it and removes the copy, the target is
// left as it was. For any other handle, the same as dos_close. dos_close
// of a replacement's handle closes it and gives back the room it took; the
// copy itself is removed when the list meets the handle again or the
// program's process context ends.
uint16_t dos_abandon_replacement(DosState& state, DosReplacements& replacements, uint16_t handle);

// Gives up every replacement still pending (the program's end): each
// handle that still holds its copy is closed, any other is left alone.
void dos_abandon_all_replacements(DosState& state, DosReplacements& replacements);

// Reads up to `buffer.size()` bytes at the handle's position; `count` is what
// was read (0 at the end of the file). A write-only handle: 5.
uint16_t dos_read(DosState& state, uint16_t handle, std::span<uint8_t> buffer, uint32_t& count);

// Writes at the handle's position; `count` is what was stored, fewer than
// given when the drive is full (no error: DOS reports a full disk only as a
// short count). Writing 0 bytes cuts the file at the position. A read-only
// handle: 5.
uint16_t dos_write(DosState& state, uint16_t handle, std::span<const uint8_t> data, uint32_t& count);

// Moves the position by `offset` (DOS's CX:DX; a two's-complement distance
// for current and end) and gives the new one. Positions wrap at 4 GiB as
// DOS's 32-bit position does; a position past the end is allowed.
uint16_t dos_seek(DosState& state, uint16_t handle, uint32_t offset, SeekOrigin origin, uint32_t& position);

// The file's length in bytes; the position is not changed.
uint16_t dos_file_length(DosState& state, uint16_t handle, uint32_t& length_bytes);

uint16_t dos_close(DosState& state, uint16_t handle);

// The device behind a handle (none for a file). The console device reads
// nothing and accepts every write here: the caller shows what is written and
// reads the keyboard. NUL swallows writes and reads nothing; the printer and
// serial ports are not ready (critical error 2 on reading and writing).
DosDevice dos_handle_device(const DosState& state, uint16_t handle);

// Frees the handles a program that has ended left open (its descriptors went
// with it). Handles of a process that no longer exists are reused anyway.
void forget_handles_of(DosState& state, int32_t pid);

}  // namespace korvanta
