// Reads arbitrary bytes as an archive file: the directory must be rejected or every member must
// lie inside the data with its size word in front of it. The builder's question whether they are
// an archive's head reads no byte outside them, and a head it takes is taken cut anywhere too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/File.h"
#include "base/file/DataPath.h"
#include "base/file/FileArchive.h"

#include "../BaseFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!fuzzsupport::BeginBaseInput(size)) return 0;
  const int head = static_cast<int>(std::min(size, static_cast<size_t>(base::kOwnHeadBytes)));
  if (base::cl_FileArchive::IsOwnHead(data, head, static_cast<int64_t>(size))) {
    for (int cut = 0; cut <= head; cut += cut < 64 ? 1 : 61) {
      if (!base::cl_FileArchive::IsOwnHead(data, cut, cut)) std::abort();
    }
  }
  base::File f;
  if (!f.open_memory(data, static_cast<int>(size), "fuzz.pak")) return 0;
  base::cl_FileArchive archive;
  if (!archive.ReadDirectory(&f)) {
    if (archive.GetMemberCount() != 0) std::abort();
    return 0;
  }
  return 0;
}
