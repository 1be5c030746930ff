/*
 * Tests the label-keyed resource pool and the registry that picks a file loader by extension. Each
 * pool test runs inside a WorkTree, so the relative "file" attributes resolve against a scratch
 * folder, and PoolElement parses an XML snippet into the element that Load hands to cl_Blob::Init.
 * Lookups go through the static Get, so loads made through different type objects land in one
 * shared table. The loader registry is static too, so RemoveAll runs at the start and the end of
 * its test.
 */
#include <gtest/gtest.h>

#include "base/resource/Resource.h"
#include "base/data/StaticVariant.h"
#include "base/data/Xml.h"
#include "resource_support.h"

namespace {

using testsupport::cl_Blob;
using testsupport::LogCapture;
using testsupport::WorkTree;
using PoolBlobType = base::tResourceType<cl_Blob>;

// EXPECT_TRUE only records a parse failure and still returns the variant, so a bad snippet also
// shows up as a failed Load.
base::StaticVariant PoolElement(const char* xml) {
  base::StaticVariant out;
  EXPECT_TRUE(base::xml::read_text(out, xml));
  return out;
}

TEST(ResourcePool, CreateLoadLookupAndClear) {
  WorkTree tree;
  tree.write("a.txt", "alpha");
  tree.write("b.txt", "beta");
  {
    PoolBlobType type;
    // Create makes a resource without filing it under any label, so Get cannot find it and the
    // caller must delete it.
    base::i_Resource* loose = type.Create(nullptr);
    EXPECT_EQ(PoolBlobType::Get("loose"), nullptr);
    delete loose;

    ASSERT_TRUE(type.Load(PoolElement(R"(<Blob label="bg_a" file="a.txt"/>)")));
    // The upper-case name still reaches b.txt, as the "beta" check below shows.
    ASSERT_TRUE(type.Load(PoolElement(R"(<Blob label="bg_b" file="B.TXT"/>)")));
    ASSERT_NE(PoolBlobType::Get("bg_a"), nullptr);
    EXPECT_EQ(std::string(PoolBlobType::Get("bg_a")->m_bytes.c_str()), "alpha");
    EXPECT_EQ(std::string(PoolBlobType::Get("bg_b")->m_bytes.c_str()), "beta");
    EXPECT_EQ(PoolBlobType::Get("never"), nullptr);
    EXPECT_EQ(PoolBlobType::Get(nullptr), nullptr);

    // A failed Init files nothing.
    EXPECT_FALSE(type.Load(PoolElement(R"(<Blob label="bad" file="missing.txt"/>)")));
    EXPECT_EQ(PoolBlobType::Get("bad"), nullptr);

    // A user's counted handle keeps the resource alive after Clear; the pool forgets it.
    base::smart_ptr<cl_Blob, cl_Blob*> held(PoolBlobType::Get("bg_a"));
    // Clear drops the pool's references only; held still owns bg_a, which is why exactly one blob
    // stays alive.
    type.Clear();
    EXPECT_EQ(PoolBlobType::Get("bg_a"), nullptr);
    EXPECT_EQ(PoolBlobType::Get("bg_b"), nullptr);
    ASSERT_NE(held.get(), nullptr);
    EXPECT_EQ(std::string(held->m_bytes.c_str()), "alpha");
    EXPECT_EQ(cl_Blob::s_live, 1);
  }
  // Leaving the scope destroys held, releasing the last blob.
  EXPECT_EQ(cl_Blob::s_live, 0);
}

TEST(ResourcePool, MissingAndDuplicateLabelsAreLoggedAndSkipped) {
  WorkTree tree;
  tree.write("a.txt", "first");
  tree.write("b.txt", "second");
  LogCapture log;
  PoolBlobType unique;
  EXPECT_FALSE(unique.Load(PoolElement(R"(<Blob file="a.txt"/>)")));
  EXPECT_TRUE(log.contains("ERROR: resource of type Blob has no \"label\""));

  ASSERT_TRUE(unique.Load(PoolElement(R"(<Blob label="x" file="a.txt"/>)")));
  // A non-replacing pool rejects a second "x" and keeps the first bytes.
  EXPECT_FALSE(unique.Load(PoolElement(R"(<Blob label="x" file="b.txt"/>)")));
  EXPECT_TRUE(log.contains("ERROR: resource x of type Blob is defined twice"));
  EXPECT_EQ(std::string(PoolBlobType::Get("x")->m_bytes.c_str()), "first");

  // Kinds that replace (meshes, skeletons) take the second load.
  PoolBlobType replacing(true);
  // Built with true, this pool overwrites the entry that unique filed.
  ASSERT_TRUE(replacing.Load(PoolElement(R"(<Blob label="x" file="b.txt"/>)")));
  EXPECT_EQ(std::string(PoolBlobType::Get("x")->m_bytes.c_str()), "second");
  // A numeric label is read back as written.
  ASSERT_TRUE(unique.Load(PoolElement(R"(<Blob label="2" file="a.txt"/>)")));
  EXPECT_NE(PoolBlobType::Get("2"), nullptr);
  replacing.Clear();
}

}  // namespace

#include "base/resource/MultiFileFormatLoader.h"

namespace {

struct Shape {
  std::string loadedBy;
};
bool LoadXml(const base::FileName&, Shape* s) { return s->loadedBy = "xml", true; }
bool LoadLwo(const base::FileName&, Shape* s) { return s->loadedBy = "lwo", true; }
bool LoadMeshXml(const base::FileName&, Shape* s) { return s->loadedBy = "mesh.xml", true; }

TEST(MultiFileFormatLoader, PicksTheLoaderByExtension) {
  using Loader = base::tMultiFileFormatLoader<Shape>;
  Loader::RemoveAll();
  Loader::AddFileFormat("xml", LoadXml);
  Loader::AddFileFormat("LWO", LoadLwo);
  Shape s;
  struct Case {
    const char* file;
    const char* by;
  } cases[] = {{"robot.XML", "xml"}, {"models/robot.mesh.xml", "xml"}, {"data.v2/robot.lwo", "lwo"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Loader::LoadFileMultiFormat(base::ToolPath(c.file), &s)) << c.file;
    EXPECT_EQ(s.loadedBy, c.by) << c.file;
  }
  Loader::AddFileFormat("mesh.xml", LoadMeshXml);  // the full extension wins
  ASSERT_TRUE(Loader::LoadFileMultiFormat(base::ToolPath("robot.mesh.xml"), &s));
  EXPECT_EQ(s.loadedBy, "mesh.xml");
  LogCapture log;
  // No loader is registered for "obj", so the call fails and logs.
  EXPECT_FALSE(Loader::LoadFileMultiFormat(base::ToolPath("robot.obj"), &s));
  EXPECT_TRUE(log.contains("ERROR: robot.obj: no loader for this file format"));
  // The registry is left empty for later tests.
  Loader::RemoveAll();
}

}  // namespace
