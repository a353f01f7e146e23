// The data, module and demonstration files of the sample distribution. The
// application they belong to is not part of the kit, so they hold plausible
// stand-ins: a small header of their kind, then data, at the manifest's
// sizes and with the manifest's content checks.
#pragma once

#include <cstdint>
#include <vector>

#include "console/manifest.h"

namespace korvanta {

// A data file with its own name at offset 7 (KORV_003.DAT-KORV_006.DAT):
// a 7-byte header (tag "KD", version, data length), the name, then records.
std::vector<uint8_t> own_name_data_file(const ManifestEntry& entry);

// A data file that starts with "KOR1" (KORVANTA.DAT, DEMO-1.KOR-DEMO-3.KOR):
// the signature, version, record count and data length, then records.
std::vector<uint8_t> signature_data_file(const ManifestEntry& entry);

// KORVANTE.OVL: the application's further module, a header naming it and
// its image.
std::vector<uint8_t> overlay_file(const ManifestEntry& entry);

// DEMO.EXE: a DOS program file (an "MZ" header whose page counts give the
// file's size) that prints one line and ends.
std::vector<uint8_t> demo_program_file(const ManifestEntry& entry);

}  // namespace korvanta
