/*
 * Checks program modules from three sides: which headers are accepted, whether a packed image
 * unpacks to the bytes that went in, and whether the builder's output passes both. module_refusal
 * goes through the header in a fixed order and gives the first error number or 0;
 * module_refusal_reason puts that number into words. pack_image and unpack_module_image are a
 * pair, and the unpacker gives no result for a stream it refuses. build_module stores a program as
 * it is when it fits and packs it when it does not, and module_host_program gets it back.
 */
#include "console/program_module.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "console/error.h"
#include "console/packed_image_format.h"
#include "frontends/module_image/image_reader.h"
#include "tools/pack_module/image_packer.h"
#include "tools/pack_module/module_builder.h"

namespace korvanta {
namespace {

// The free memory of the test host. The default module asks for 300000 bytes, so the memory check
// passes unless a case changes the figure.
constexpr uint32_t kFreeBytes = 500000;
constexpr uint32_t kImageBytes = 100;
// A packed image begins with the size it unpacks to and its dictionary.
constexpr size_t kStatedSizeBytes = kPackedStreamOffset;

// A module this machine accepts: the refusal cases change one thing each.
struct ModuleFile {
  // Kept apart from the header because serialise_module_header writes the correct magic itself;
  // header_bytes puts this one over it.
  std::array<uint8_t, 8> magic = kModuleMagic;
  ModuleHeader header{kModuleFormatVersion, 0, module_runtime_id(), 300000, 40000, kImageBytes, 0};
  // Header and image with nothing to spare, so one byte less makes the image longer than the file.
  uint64_t file_bytes = kModuleHeaderBytes + kImageBytes;

  std::vector<uint8_t> header_bytes() const {
    auto bytes = serialise_module_header(header);
    // Has to come after serialising, or the correct magic would cover one that a case has changed.
    std::copy(magic.begin(), magic.end(), bytes.begin());
    return {bytes.begin(), bytes.end()};
  }
};

struct RefusalCase {
  const char* what;
  // Alters the accepted module or the host in place; both are made anew for the next case.
  void (*change)(ModuleFile&, ModuleHost&);
  // The expected error number; 0 means that the module is accepted.
  uint16_t refusal;
};

// Where a case breaks two things at once, the number shows which is checked first. Version comes
// before coprocessor, then runtime, memory and data segment; the image encoding is also looked at
// before the memory.
const RefusalCase kRefusals[] = {
    {"accepted as it is", [](ModuleFile&, ModuleHost&) {}, 0},
    {"magic with a wrong byte", [](ModuleFile& m, ModuleHost&) { m.magic[7] = 0; }, 206},
    {"magic in lower case", [](ModuleFile& m, ModuleHost&) { m.magic[0] = 'k'; }, 206},
    {"a file shorter than a header", [](ModuleFile& m, ModuleHost&) { m.file_bytes = 31; }, 206},
    {"format version 2", [](ModuleFile& m, ModuleHost&) { m.header.format_version = 2; }, 205},
    {"format version 0", [](ModuleFile& m, ModuleHost&) { m.header.format_version = 0; }, 205},
    {"version checked before the coprocessor",
     [](ModuleFile& m, ModuleHost&) {
       m.header.format_version = 2;
       m.header.flags = 1;
     },
     205},
    {"needs a coprocessor the machine lacks", [](ModuleFile& m, ModuleHost&) { m.header.flags = 1; }, 204},
    {"needs a coprocessor the machine has",
     [](ModuleFile& m, ModuleHost& h) {
       m.header.flags = 1;
       // The flag asks for a coprocessor and this host has one, so nothing is refused.
       h.coprocessor_present = true;
     },
     0},
    {"coprocessor checked before the runtime",
     [](ModuleFile& m, ModuleHost&) {
       m.header.flags = 1;
       m.header.runtime_id ^= 1;
     },
     204},
    {"another runtime", [](ModuleFile& m, ModuleHost&) { m.header.runtime_id ^= 0x80000000u; }, 203},
    {"runtime checked before the memory",
     [](ModuleFile& m, ModuleHost&) {
       m.header.runtime_id ^= 1;
       m.header.memory_bytes = kFreeBytes + 1;
     },
     203},
    {"image longer than the file", [](ModuleFile& m, ModuleHost&) { m.file_bytes -= 1; }, 206},
    {"no image", [](ModuleFile& m, ModuleHost&) { m.header.image_bytes = 0; }, 206},
    {"unknown encoding", [](ModuleFile& m, ModuleHost&) { m.header.encoding = 2; }, 206},
    {"a damaged image is no module, not a fatal 258",
     [](ModuleFile& m, ModuleHost&) {
       // An unknown encoding together with too much memory: 206 has to win, because 258 would
       // speak of a sound module that merely does not fit.
       m.header.encoding = 9;
       m.header.memory_bytes = kFreeBytes + 1;
     },
     206},
    {"padding after the image", [](ModuleFile& m, ModuleHost&) { m.file_bytes = 117993; }, 0},
    {"memory one byte more than free", [](ModuleFile& m, ModuleHost&) { m.header.memory_bytes = kFreeBytes + 1; }, 258},
    {"memory exactly what is free", [](ModuleFile& m, ModuleHost&) { m.header.memory_bytes = kFreeBytes; }, 0},
    {"memory checked before the data segment",
     [](ModuleFile& m, ModuleHost&) {
       // The memory is one byte short and the data segment is over 64 KiB; an answer of 7 would
       // mean that the segment was looked at first.
       m.header.memory_bytes = kFreeBytes + 1;
       m.header.data_bytes = 70000;
     },
     258},
    {"a data segment above 64 KiB", [](ModuleFile& m, ModuleHost&) { m.header.data_bytes = 65537; }, 7},
    {"a data segment of exactly 64 KiB", [](ModuleFile& m, ModuleHost&) { m.header.data_bytes = 65536; }, 0},
};

TEST(ModuleRefusal, ComesFromTheHeaderInItsOrder) {
  for (const RefusalCase& item : kRefusals) {
    ModuleFile file;
    ModuleHost host{false, kFreeBytes, module_runtime_id()};
    item.change(file, host);
    // The file is given as its header bytes and a stated length, so no case needs an image behind
    // the header.
    EXPECT_EQ(module_refusal(file.header_bytes(), file.file_bytes, host), item.refusal) << item.what;
  }
}

// What the host is told for each kind of refusal, with the figures that
// make it plain.
TEST(ModuleRefusal, ItsReasonSaysWhatIsWrong) {
  struct ReasonCase {
    const char* what;
    void (*change)(ModuleFile&, ModuleHost&);
    std::string reason;
  };
  const ReasonCase kReasons[] = {
      {"no magic", [](ModuleFile& m, ModuleHost&) { m.magic[7] = 0; },
       "it is not a program module (it does not begin with a module header)"},
      {"format version 2", [](ModuleFile& m, ModuleHost&) { m.header.format_version = 2; },
       "it is a program module of format version 2; this kit reads version 1"},
      {"a coprocessor", [](ModuleFile& m, ModuleHost&) { m.header.flags = 1; },
       "it needs a numeric coprocessor, which the machine lacks"},
      {"another runtime",
       [](ModuleFile& m, ModuleHost& h) {
         // Both ids are set to plain figures, so that the expected text can name them.
         m.header.runtime_id = 7;
         h.runtime_id = 9;
       },
       "it was built for another build of the kit (runtime 7, this one 9)"},
      {"image longer than the file", [](ModuleFile& m, ModuleHost&) { m.file_bytes = 120; },
       "its header is damaged (a program image of 100 bytes, in a file of 120)"},
      {"unknown encoding", [](ModuleFile& m, ModuleHost&) { m.header.encoding = 2; },
       "its header is damaged (an image encoding 2 that no module has)"},
      {"too much memory", [](ModuleFile& m, ModuleHost&) { m.header.memory_bytes = kFreeBytes + 1; },
       "it needs " + std::to_string(kFreeBytes + 1) + " bytes of memory; " + std::to_string(kFreeBytes) + " are free"},
      {"a data segment above 64 KiB", [](ModuleFile& m, ModuleHost&) { m.header.data_bytes = 65537; },
       "its data segment of 65537 bytes is larger than 64 KiB"},
  };
  for (const ReasonCase& item : kReasons) {
    ModuleFile file;
    ModuleHost host{false, kFreeBytes, module_runtime_id()};
    item.change(file, host);
    const uint16_t refusal = module_refusal(file.header_bytes(), file.file_bytes, host);
    // The wording belongs to a refusal, so a module accepted by mistake stops the test before it
    // is asked for.
    ASSERT_NE(refusal, 0) << item.what;
    EXPECT_EQ(module_refusal_reason(refusal, file.header_bytes(), file.file_bytes, host), item.reason) << item.what;
  }
}

TEST(ModuleRefusal, AFileTooShortToHoldTheMagicIsNoModule) {
  const ModuleHost host{true, kFreeBytes, module_runtime_id()};
  const std::vector<uint8_t> empty;
  // Eight bytes of correct magic with no fields after them: the length has to be checked before a
  // field is read.
  const std::vector<uint8_t> magic_only(kModuleMagic.begin(), kModuleMagic.end());
  EXPECT_EQ(module_refusal(empty, 0, host), error::kNotAModule);
  EXPECT_EQ(module_refusal(magic_only, magic_only.size(), host), error::kNotAModule);
}

TEST(ModuleHeader, ReadsBackWhatWasWrittenLittleEndian) {
  const ModuleHeader header{1, 1, 0x11223344, 400000, 40000, 117961, 1};
  const auto bytes = serialise_module_header(header);
  EXPECT_TRUE(std::equal(kModuleMagic.begin(), kModuleMagic.end(), bytes.begin()));
  // The runtime id fills offsets 12 to 15, low byte first, so 11223344h begins with 44h and ends
  // with 11h.
  EXPECT_EQ(bytes[12], 0x44);
  EXPECT_EQ(bytes[15], 0x11);
  // The encoding is a single byte at offset 28, and the byte after it is written as 0.
  EXPECT_EQ(bytes[29], 0);
  const ModuleHeader back = read_module_header(bytes);
  EXPECT_EQ(back.flags, 1);
  EXPECT_EQ(back.runtime_id, 0x11223344u);
  EXPECT_EQ(back.memory_bytes, 400000u);
  EXPECT_EQ(back.data_bytes, 40000u);
  EXPECT_EQ(back.image_bytes, 117961u);
  EXPECT_EQ(back.encoding, 1);
}

// The first 256 KiB of this test program: machine code behind an ELF
// header, as a module's program is.
std::vector<uint8_t> own_program() {
  constexpr size_t kProgramBytes = 256 * 1024;
  // Linux gives the running program's own file under this path.
  std::ifstream in("/proc/self/exe", std::ios::binary);
  std::vector<uint8_t> bytes(kProgramBytes);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file that is shorter, or did not open, gives a smaller gcount. Without the resize the rest
  // would pass for program bytes that are zero.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// The same seed gives the same bytes on every run, so a failing case can be repeated.
std::vector<uint8_t> random_bytes(size_t count, uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<uint8_t> bytes(count);
  for (auto& byte : bytes) byte = static_cast<uint8_t>(generator());
  return bytes;
}

struct ImageCase {
  const char* what;
  std::vector<uint8_t> bytes;
};

TEST(PackedImage, UnpacksToExactlyWhatWasPacked) {
  std::vector<uint8_t> text;
  // 37 different lines come round again and again, which gives the packer long matches at a
  // distance.
  for (int i = 0; i < 3000; ++i) {
    const std::string line = "Zeile " + std::to_string(i % 37) + " des Textes\r\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  // Branch opcodes everywhere, the last ones too close to the end to convert.
  std::vector<uint8_t> branches = random_bytes(4096, 7);
  // E8h and E9h are the x86 near call and jump with a four-byte displacement. Even places get E9h
  // and odd ones E8h.
  for (size_t i = 0; i < branches.size(); i += 3) branches[i] = (i & 1) ? 0xE8 : 0xE9;
  // Three bytes follow this E8h and one follows this E9h, too few for a displacement.
  branches.insert(branches.end(), {0xE8, 0x01, 0xE9, 0xFF});
  // The empty image has to come back as a result that holds no bytes, not as a refusal.
  const ImageCase kImages[] = {
      {"nothing", {}},
      {"one byte", {0xE8}},
      {"one byte repeated (matches that overlap what they copy)", std::vector<uint8_t>(100000, 0x41)},
      {"random bytes", random_bytes(50000, 1)},
      {"repeated text", text},
      {"branch opcodes", branches},
      {"a host program", own_program()},
  };
  for (const ImageCase& item : kImages) {
    const std::vector<uint8_t> packed = pack_image(item.bytes);
    const auto unpacked = unpack_module_image(packed);
    ASSERT_TRUE(unpacked) << item.what;
    // Compared as a bool, so that a failure does not print two images of up to 256 KiB.
    EXPECT_TRUE(*unpacked == item.bytes) << item.what;
  }
}

TEST(PackedImage, PacksAProgramToWellUnderHalf) {
  const std::vector<uint8_t> program = own_program();
  // own_program can return less than it asks for, and the bound below is meant for the full 256
  // KiB.
  ASSERT_EQ(program.size(), 256u * 1024);
  // The builder test relies on this when it gives the same program half its size to fit into.
  EXPECT_LT(pack_image(program).size(), program.size() / 2);
}

TEST(PackedImage, AStreamCutShortIsRefused) {
  // Random bytes hardly shrink, so the stream stays long and the cut at half its length falls well
  // inside it.
  const std::vector<uint8_t> packed = pack_image(random_bytes(20000, 2));
  // 0 and 3 end within the four-byte stated size, while the last cut takes just 8 bytes off the
  // end.
  for (size_t keep : {size_t{0}, size_t{3}, size_t{8}, packed.size() / 2, packed.size() - 8}) {
    EXPECT_FALSE(unpack_module_image(std::span(packed).first(keep))) << keep << " of " << packed.size();
  }
}

// Overwrites the first four bytes, low byte first: 4999 is 1387h and is stored as 87 13 00 00. The
// vector must hold at least four bytes.
void state_size(std::vector<uint8_t>& packed, uint32_t size) {
  for (int i = 0; i < 4; ++i) packed[static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
}

// The stated size and the dictionary byte are only claims: each must agree
// with what the stream yields, and neither may exceed its limit.
TEST(PackedImage, AHeaderThatDisagreesWithTheStreamIsRefused) {
  const std::vector<uint8_t> program = random_bytes(5000, 3);
  const std::vector<uint8_t> sound = pack_image(program);
  // The undamaged stream has to unpack, or the refusals that follow would prove nothing.
  ASSERT_TRUE(unpack_module_image(sound));
  struct Damage {
    const char* what;
    void (*change)(std::vector<uint8_t>&);
  };
  // The program has 5000 bytes, so 4999 and 5001 miss the true size by one on either side.
  const Damage kDamages[] = {
      {"a stated size above the limit", [](std::vector<uint8_t>& p) { state_size(p, kUnpackedImageMostBytes + 1); }},
      {"a stated size one byte short", [](std::vector<uint8_t>& p) { state_size(p, 4999); }},
      {"a stated size one byte more", [](std::vector<uint8_t>& p) { state_size(p, 5001); }},
      {"the largest size the stream cannot fill",
       [](std::vector<uint8_t>& p) { state_size(p, kUnpackedImageMostBytes); }},
      // 40 is 4 GiB - 1, 23 is 12 MiB: both above the 8 MiB the reader allows.
      {"a dictionary of 4 GiB", [](std::vector<uint8_t>& p) { p[kPackedSizeFieldBytes] = 40; }},
      {"a dictionary of 12 MiB", [](std::vector<uint8_t>& p) { p[kPackedSizeFieldBytes] = 23; }},
      {"a dictionary byte that is none", [](std::vector<uint8_t>& p) { p[kPackedSizeFieldBytes] = 41; }},
      {"a byte after the stream's end", [](std::vector<uint8_t>& p) { p.push_back(0); }},
  };
  for (const Damage& damage : kDamages) {
    // A fresh copy keeps the damage of one case out of the next.
    std::vector<uint8_t> packed = sound;
    damage.change(packed);
    EXPECT_FALSE(unpack_module_image(packed)) << damage.what;
  }
}

// A dictionary larger than the encoder used is no damage: LZMA2 only needs
// at least the one it was packed with.
TEST(PackedImage, ALargerDictionaryWithinTheLimitStillUnpacks) {
  const std::vector<uint8_t> program = random_bytes(5000, 4);
  std::vector<uint8_t> packed = pack_image(program);
  // An even dictionary byte n stands for 2 << (n / 2 + 11) bytes, so 22 gives 2 << 22, exactly the
  // most the reader allows.
  packed[kPackedSizeFieldBytes] = 22;  // 8 MiB
  const auto unpacked = unpack_module_image(packed);
  ASSERT_TRUE(unpacked);
  EXPECT_TRUE(*unpacked == program);
}

// Damaged streams must never lead the unpacker outside its buffers (the
// sanitizer build checks that); whatever comes back has the stated size.
TEST(PackedImage, ADamagedStreamGivesNothingOrTheStatedSize) {
  const std::vector<uint8_t> text(20000, 'x');
  const std::vector<uint8_t> packed = pack_image(text);
  std::mt19937 generator(5);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> damaged = packed;
    // Lands behind the size and dictionary fields, anywhere from the first byte of the stream to
    // the last, so the stated size stays true.
    const size_t at = kStatedSizeBytes + generator() % (damaged.size() - kStatedSizeBytes);
    // This may happen to be the byte already there, so a round can also unpack without any damage.
    damaged[at] = static_cast<uint8_t>(generator());
    const auto unpacked = unpack_module_image(damaged);
    if (unpacked) {
      // The contents are not compared: a changed byte may alter them and still leave a stream that
      // can be read.
      EXPECT_EQ(unpacked->size(), text.size()) << "byte " << at;
    }
  }
}

TEST(ModuleBuilder, PadsToTheSizeAndPacksOnlyWhatDoesNotFit) {
  const std::vector<uint8_t> program = own_program();
  std::string error;
  // The 1000 bytes beyond the program leave room for the header, so the program can be stored as
  // it is and padded.
  ModuleRecipe recipe{300000, 40000, false, program.size() + 1000, std::nullopt};
  std::vector<uint8_t> roomy = build_module(program, recipe, error);
  ASSERT_EQ(roomy.size(), program.size() + 1000) << error;
  EXPECT_EQ(roomy[28], static_cast<uint8_t>(ImageEncoding::host_program));

  // Half the size cannot hold the program as it is, which forces the packed encoding.
  recipe.pad_to_bytes = program.size() / 2;
  std::vector<uint8_t> tight = build_module(program, recipe, error);
  ASSERT_EQ(tight.size(), program.size() / 2) << error;
  const ModuleHeader header = read_module_header(std::span(tight).first<kModuleHeaderBytes>());
  EXPECT_EQ(header.encoding, static_cast<uint8_t>(ImageEncoding::packed));
  // The host offers exactly the 300000 bytes the recipe asks for, and the whole padded file is
  // passed in: the padding is no ground for a refusal.
  EXPECT_EQ(module_refusal(tight, tight.size(), {false, 300000, module_runtime_id()}), 0);
  // image_bytes leaves out the padding, which matters because the unpacker refuses even one byte
  // after the end of the stream.
  const auto stored = std::span(tight).subspan(kModuleHeaderBytes, header.image_bytes);
  const auto started = module_host_program(header, stored, unpack_module_image);
  ASSERT_TRUE(started);
  EXPECT_TRUE(*started == program);
  // A program that has no reader refuses packed modules.
  EXPECT_FALSE(module_host_program(header, stored, nullptr));

  // Too small even for the packed form: the result is empty and the message names the size that
  // was asked for.
  recipe.pad_to_bytes = 1000;
  EXPECT_TRUE(build_module(program, recipe, error).empty());
  EXPECT_NE(error.find("1000"), std::string::npos) << error;
}

TEST(ModuleBuilder, RefusesWhatIsNoHostProgram) {
  std::string error;
  // Plain letters with no ELF header in front. The module has to come back empty and the error
  // text filled in.
  const std::vector<uint8_t> text(5000, 'x');
  EXPECT_TRUE(build_module(text, {1, 1, false, std::nullopt, std::nullopt}, error).empty());
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace korvanta
