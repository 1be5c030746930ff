/*
 * Builds synthetic savegame bytes for the tests from an st_Plan, and the damaged variants derived
 * from them. Generate lays out the sections in order: version, UTF-16 name, two square thumbnails,
 * header tree, picture, game-state tree, scene name, then the characters and the player. After
 * each section it records the end offset in ends, which DamagedCases uses to cut files at section
 * boundaries and to patch size words at known offsets. Tree records go through the engine's
 * Variant writer via a scratch file, so PutVariant depends on ReadFile.
 */
#include "SavegameGenerator.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include "base/File.h"
#include "base/data/Variant.h"
#include "../support/ScratchFolder.h"

namespace savegen {
namespace {

// Writes the low byte first (little-endian), so 0x01020304 becomes 04 03 02 01.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Copies the IEEE bit pattern through memcpy, so 1.0f is written as the word 0x3F800000, i.e. 00
// 00 80 3F.
void PutFloat(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  Put32(out, v);
}

// The length word counts bytes and no terminator follows, so "Office" takes 4 + 6 bytes.
void PutText(std::vector<uint8_t>& out, const std::string& text) {
  Put32(out, static_cast<uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// A picture with a pattern, so that a wrong crop or order shows.
void PutBitmap(std::vector<uint8_t>& out, int w, int h, uint32_t seed) {
  // The record is width, height, two zero words, then w*h ARGB words, so it takes 16 + 4*w*h
  // bytes; if either side is 0 the record is just the 16 header bytes.
  Put32(out, static_cast<uint32_t>(w));
  Put32(out, static_cast<uint32_t>(h));
  Put32(out, 0);
  Put32(out, 0);
  // Red follows x and the seed, green follows y, and blue is the seed itself. For seed 0x80, pixel
  // (1,2) is 0xFF830A80: red (3+128)&0xFF = 0x83, green 10 = 0x0A.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) Put32(out, 0xFF000000u | ((x * 3 + seed) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 | (seed & 0xFF));
}

// A tree record through the engine's own writer, by way of a scratch file in a scratch folder:
// the kill test's writer may be killed in here, and the next one then removes what it left.
void PutVariant(std::vector<uint8_t>& out, const base::Variant& v) {
  // Every call makes its own folder and then removes it, so nothing is left behind when the call
  // completes.
  const std::filesystem::path folder = testsupport::MakeScratchFolder("quillane_savegen");
  const std::string scratch = (folder / "record.bin").string();
  {
    base::File file(base::ToolPath(scratch), base::File::STATUS_WRITE);
    v.Write(&file);
    // The file is closed inside the scope so that its bytes are on disk before ReadFile opens the
    // same path.
    file.close();
  }
  const std::vector<uint8_t> bytes = ReadFile(scratch);
  // The error_code overload of remove_all does not throw, so a failed removal does not stop
  // generation.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

// The values are fixed apart from plan.elements, which adds Value0, Value1 and so on holding i*7,
// and plan.scene, which becomes an element name under Scenes.
void MakeGameState(const st_Plan& plan, base::Variant& out) {
  out.set_element("GameState");
  base::Variant& missions = out.add_element("Missions");
  missions.attribute("GameTime")->set_float(754.5f);
  missions.attribute("Skill")->set_int(30);
  missions.attribute("MaxSkill")->set_int(100);
  for (int i = 0; i < plan.elements; ++i) {
    base::Variant& value = missions.add_element(("Value" + std::to_string(i)).c_str());
    value.attribute("value")->set_int(i * 7);
  }
  base::Variant& inventory = out.add_element("Inventory").add_element("Items");
  base::Variant& ticket = inventory.add_element("Token");
  ticket.attribute("label")->set_string("ticket");
  ticket.attribute("cnt")->set_int(1);
  ticket.attribute("use_cnt")->set_int(0);
  base::Variant& hotspots = out.add_element("Scenes").add_element(plan.scene.c_str()).add_element("Hotspots");
  hotspots.attribute("door")->set_int(1);
  hotspots.attribute("drawer")->set_int(0);
}

// Each mark records the size reached so far. In order, ends[0..8] follow the version, name, first
// thumbnail, second thumbnail, header tree, picture, game state, scene name, and the characters
// plus player. With the version word alone, ends[0] is 4.
st_Savegame Generate(const st_Plan& plan) {
  st_Savegame s;
  std::vector<uint8_t>& out = s.bytes;
  auto mark = [&] { s.ends.push_back(out.size()); };
  Put32(out, plan.version);
  mark();
  // The length counts UTF-16 code units, not bytes; each unit is written low byte first.
  Put32(out, static_cast<uint32_t>(plan.name.size()));
  for (char16_t c : plan.name) {
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  mark();
  // The seeds differ so that swapping the two thumbnails changes the bytes.
  PutBitmap(out, plan.thumbSide, plan.thumbSide, 0x80);
  mark();
  PutBitmap(out, plan.thumbSide, plan.thumbSide, 0x20);
  mark();
  base::Variant header;
  header.set_element("SaveData");
  header.attribute("game_time")->set_float(754.5f);
  header.attribute("current_mission")->set_int(1);
  PutVariant(out, header);
  mark();
  PutBitmap(out, plan.pictureW, plan.pictureH, 0x40);
  mark();
  base::Variant state;
  MakeGameState(plan, state);
  PutVariant(out, state);
  mark();
  PutText(out, plan.scene);
  mark();
  // The character section has no marks of its own: the count, the records and the player name
  // together end at ends[8].
  Put32(out, static_cast<uint32_t>(plan.characters.size()));
  for (const st_Character& c : plan.characters) {
    PutText(out, c.name);
    PutText(out, c.actor);
    // A zero word between the actor and the orientation floats.
    Put32(out, 0);
    for (float f : c.orientation) PutFloat(out, f);
    for (float f : c.position) PutFloat(out, f);
    base::Variant properties;
    properties.set_element("Properties");
    properties.attribute("boundary_left")->set_float(25.0f);
    PutVariant(out, properties);
  }
  PutText(out, plan.player);
  mark();
  return s;
}

// The cases are the empty file; cuts at one byte before, at, and one byte after each section end;
// single-word patches at known offsets; two fresh saves with a zero-sided picture; and the full
// file plus one byte.
std::vector<st_Damaged> DamagedCases(const st_Savegame& valid) {
  std::vector<st_Damaged> cases;
  const std::vector<uint8_t>& b = valid.bytes;
  cases.push_back({"empty file", {}});
  for (size_t end : valid.ends) {
    for (int d = -1; d <= 1; ++d) {
      const size_t cut = end + d;
      // Skipping cuts at 0 and at or past the full size keeps the empty and full files out of this
      // loop, so the last end contributes only its end-1 cut.
      if (cut == 0 || cut >= b.size()) continue;
      cases.push_back({"cut at " + std::to_string(cut), std::vector<uint8_t>(b.begin(), b.begin() + cut)});
    }
  }
  // Copies the valid bytes and overwrites one little-endian word at the given offset, which must
  // leave four bytes in range.
  auto patched = [&](const char* what, size_t at, uint32_t value) {
    std::vector<uint8_t> bytes = b;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    cases.push_back({what, bytes});
  };
  patched("version 0", 0, 0);
  patched("version 2", 0, 2);
  // ends[0] is the offset of the name's length word, directly after the version.
  patched("name length 0xFFFFFFFF", valid.ends[0], 0xFFFFFFFFu);
  patched("name longer than the file", valid.ends[0], static_cast<uint32_t>(b.size()));
  // ends[1] is the width word of the first thumbnail. The default plan's side is 64, so 65 is one
  // off.
  patched("grey thumbnail 65536 wide", valid.ends[1], 65536);
  patched("grey thumbnail 65 wide", valid.ends[1], 65);
  // ends[4] starts the picture record, so the word 4 bytes in is its height.
  patched("picture 4096 high", valid.ends[4] + 4, 4096);
  // ends[6] is the scene name's length word and ends[7] is the character count.
  patched("scene name longer than the file", valid.ends[6], 0x7FFFFFFFu);
  patched("character count 0xFFFFFFFF", valid.ends[7], 0xFFFFFFFFu);
  // A picture with exactly one side of 0 carries no pixels: only the size word gives it away.
  for (const auto& [what, w, h] : {std::tuple{"picture 512 x 0", 512, 0}, std::tuple{"picture 0 x 320", 0, 320}}) {
    st_Plan plan;
    plan.pictureW = w;
    plan.pictureH = h;
    cases.push_back({what, Generate(plan).bytes});
  }
  // Appends one byte after the last section, so the file is one byte longer than its sections
  // account for.
  std::vector<uint8_t> trailing = b;
  trailing.push_back(0);
  cases.push_back({"a byte after the stage block", trailing});
  return cases;
}

// Writes through a temporary stream and reports no failure.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The extra parentheses keep this a variable definition rather than a function declaration. A file
// that does not open yields an empty vector.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace savegen
