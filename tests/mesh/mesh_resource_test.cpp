/*
 * Tests how cl_Mesh takes materials from an XML element, lists them back out, imports geometry
 * through the file-extension registry, and is loaded and looked up through the resource manager.
 * The helpers build parsed elements from single-quoted XML, add regions named r0, r1 and so on,
 * and sum up each region's material as one character. A small importer is registered for the
 * "tstmesh" extension so that Init and the manager load meshes without real files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/data/StaticVariant.h"
#include "base/data/Xml.h"
#include "base/resource/MultiFileFormatLoader.h"
#include "base/resource/ResourceMgr.h"
#include "mesh_test_support.h"

namespace {

using base::cl_Mesh;

// The element of an XML text written with single quotes for readability.
base::StaticVariant Element(const char* xml) {
  std::string text(xml);
  // Every single quote becomes a double quote, so the text of a test element cannot hold an
  // apostrophe.
  for (char& ch : text) {
    if (ch == '\'') ch = '"';
  }
  base::StaticVariant sv;
  // A parse failure fails the test, but the empty variant is still returned so the caller goes on.
  EXPECT_TRUE(base::xml::read_text(sv, text.c_str()));
  return sv;
}

void AddRegions(cl_Mesh& m, int n) {
  // The names r0, r1 and so on are what the label cases match, so label 'r3' is the fourth region.
  for (int i = 0; i < n; ++i) m.FindOrAddRegion(("r" + std::to_string(i)).c_str());
}

// Which regions hold a material, as a string of 0/1, and the "n" attribute of each filled one.
std::string Filled(const cl_Mesh& m) {
  std::string s;
  for (const auto* r : m.regions) {
    // A region with no material element shows "-", and a filled one without an "n" attribute shows
    // "?".
    if (!r->material.is_element()) {
      s += "-";
    } else {
      const char* n = base::get_string(r->material.get_attribute("n"));
      s += n ? n : "?";
    }
  }
  return s;
}

TEST(InitMaterials, RegionsInOrderResynchronisedByLabelAndIndex) {
  struct Case {
    const char* name;
    int regions;
    const char* xml;
    const char* filled;
    const char* error;  // expected log text, or null for none
  };
  // Trace of "by index, then onwards": a goes to region 0, index 2 puts b in region 2 and c
  // follows in region 3, giving "a-bc". In "negative index" the -1 is reported and b then lands in
  // region 0.
  const Case cases[] = {
      {"in order, one too many", 2,
       "<Mesh><Material n='a'/><Material n='b'/><Material n='c'/></Mesh>", "ab", "ERROR: invalid surfaceindex 2\n"},
      {"by label, then onwards", 5, "<Mesh><Material label='r3' n='a'/><Material n='b'/></Mesh>", "---ab", nullptr},
      {"by index, then onwards", 4, "<Mesh><Material n='a'/><Material index='2' n='b'/><Material n='c'/></Mesh>",
       "a-bc", nullptr},
      {"index wins over label", 4, "<Mesh><Material label='r1' index='3' n='a'/></Mesh>", "---a", nullptr},
      {"an unknown label keeps the count", 3, "<Mesh><Material n='a'/><Material label='nope' n='b'/></Mesh>", "ab-",
       nullptr},
      {"other children are skipped", 2, "<Mesh><Texture n='x'/><Material n='a'/></Mesh>", "a-", nullptr},
      {"negative index", 2, "<Mesh><Material index='-1' n='a'/><Material n='b'/></Mesh>", "b-",
       "ERROR: invalid surfaceindex -1\n"},
      {"no regions", 0, "<Mesh><Material n='a'/></Mesh>", "", "ERROR: invalid surfaceindex 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cl_Mesh m;
    AddRegions(m, c.regions);
    testsupport::LogCapture log;
    // InitMaterials returns true in every case here, even when it logs an invalid index.
    EXPECT_TRUE(m.InitMaterials(Element(c.xml)));
    EXPECT_EQ(Filled(m), c.filled);
    if (c.error) {
      EXPECT_TRUE(log.contains(c.error));
    } else {
      // With no error expected, the log must hold no "ERROR" text at all.
      EXPECT_FALSE(log.contains("ERROR"));
    }
  }
}

TEST(InitMaterials, CopiesTheWholeElement) {
  cl_Mesh m;
  AddRegions(m, 1);
  // The label, the attributes and the child element must all reach the region's material.
  m.InitMaterials(Element("<Mesh><Material diffuse='1 0 0'><Texture file='a.tga'/></Material></Mesh>"));
  const base::Variant& mat = m.regions[0]->material;
  EXPECT_STREQ(mat.get_label(), "Material");
  EXPECT_STREQ(base::get_string(mat.get_attribute("diffuse")), "1 0 0");
  ASSERT_NE(mat.get_element("Texture"), nullptr);
}

TEST(ListMaterials, OneLabelledMaterialPerRegionAppended) {
  cl_Mesh m;
  AddRegions(m, 2);
  // Region 1 gets a "Surface" element and region 0 none, so the output shows that an empty region
  // is listed as "Material".
  m.regions[1]->material.set_element("Surface");
  m.regions[1]->material.attribute("shine")->set_int(3);
  base::Variant out;
  out.set_element("Model");
  // "Keep" is already there, so the listed materials must land at positions 1 and 2 after it.
  out.add_element("Keep");
  m.ListMaterials(out);
  ASSERT_EQ(out.size(), 3);
  EXPECT_STREQ(out[1].get_label(), "Material");
  EXPECT_STREQ(base::get_string(out[1].get_attribute("label")), "r0");
  EXPECT_STREQ(out[2].get_label(), "Surface");
  EXPECT_STREQ(base::get_string(out[2].get_attribute("label")), "r1");
  EXPECT_EQ(base::get_int(out[2].get_attribute("shine")), 3);
  EXPECT_FALSE(m.regions[0]->material.is_element());  // the regions are not touched
}

// A stand-in importer: a quad with one region, or a failure for names holding "broken".
bool LoadTestMesh(const base::FileName& file, cl_Mesh* mesh) {
  // A name holding "broken" fails the import, which lets the tests drive the failure path.
  if (file.str().find("broken") != std::string::npos) return false;
  meshtest::BuildQuad(*mesh);
  mesh->FindOrAddRegion("body");
  // The label is set to the file name so the manager test can tell which definition was kept.
  mesh->label = file.c_str();
  return true;
}

struct LoaderRegistered {
  // Each test that loads "tstmesh" files builds one of these before it calls Init.
  LoaderRegistered() { base::tMultiFileFormatLoader<cl_Mesh>::AddFileFormat("tstmesh", LoadTestMesh); }
};

TEST(MeshInit, ImportsThroughTheExtensionRegistry) {
  LoaderRegistered reg;
  struct Case {
    const char* name;
    const char* xml;
    bool ok;
    const char* log;
  };
  // The upper-case case shows that the extension is matched without regard to case. A mesh with no
  // label is logged as '<unlabeled>'.
  const Case cases[] = {
      {"registered extension", "<Mesh label='crate' file='gfx/crate.tstmesh'><Material n='m'/></Mesh>", true, nullptr},
      {"upper-case extension", "<Mesh label='crate' file='gfx/CRATE.TSTMESH'/>", true, nullptr},
      {"unknown extension", "<Mesh label='crate' file='gfx/crate.obj'/>", false,
       "ERROR: could not open file gfx/crate.obj for mesh or unknown file format'crate'\n"},
      {"importer fails, no label", "<Mesh file='gfx/broken.tstmesh'/>", false,
       "ERROR: could not open file gfx/broken.tstmesh for mesh or unknown file format'<unlabeled>'\n"},
      {"no file", "<Mesh label='x'/>", false, "unknown file format'x'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cl_Mesh m;
    testsupport::LogCapture log;
    EXPECT_EQ(m.Init(Element(c.xml)), c.ok);
    if (c.log) {
      EXPECT_TRUE(log.contains(c.log));
    }
    if (c.ok) {
      // A successful import holds the quad's four vertices.
      EXPECT_EQ(m.vertices.size(), 4);
    }
  }
  cl_Mesh m;
  // The Material child is applied after the import, so it fills the importer's only region,
  // "body".
  ASSERT_TRUE(m.Init(Element("<Mesh label='crate' file='gfx/crate.tstmesh'><Material n='m'/></Mesh>")));
  EXPECT_EQ(Filled(m), "m");
}

TEST(MeshResource, LoadedByTheManagerAndFoundByLabel) {
  LoaderRegistered reg;
  base::RegisterMeshResourceType();
  testsupport::TempDir dir;
  dir.write("resources.xml",
            "<Resources><Mesh label=\"crate\" file=\"a.tstmesh\"/><Mesh label=\"crate\" file=\"b.tstmesh\"/>"
            "<Mesh label=\"bad\" file=\"broken.tstmesh\"/></Resources>");
  // The resource file and the mesh files are named by relative paths, so the test runs from the
  // temporary directory and goes back to the old path afterwards.
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  {
    base::cl_ResourceMgr mgr;
    ASSERT_NE(mgr.GetResourceType("Mesh"), nullptr);
    testsupport::LogCapture log;
    // AddResources still returns true when one mesh in the file fails to load.
    EXPECT_TRUE(mgr.AddResources(base::ToolPath("resources.xml")));
    cl_Mesh* crate = base::GetMesh("crate");
    ASSERT_NE(crate, nullptr);
    // Both definitions use the label "crate", and the second one, read from b.tstmesh, is the one
    // found.
    EXPECT_EQ(crate->label, "b.tstmesh");  // the second definition replaced the first
    EXPECT_EQ(base::GetMesh("bad"), nullptr);
    EXPECT_EQ(base::GetMesh("never"), nullptr);
    EXPECT_TRUE(log.contains("unknown file format'bad'"));
  }
  // Once the manager has gone out of scope, lookups by label find nothing.
  EXPECT_EQ(base::GetMesh("crate"), nullptr);  // the pool went with the manager's type
  std::filesystem::current_path(old);
}

}  // namespace
