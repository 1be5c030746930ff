/*
 * Checks the LightWave object reader against byte images: FullObject and OldObject from the
 * support header, plus small objects built chunk by chunk with IffWriter and the Tags, Points,
 * Faces and PolygonTags helpers. ReadBytes gives either an object or, on failure, the failing
 * chunk id and position. Each case then walks the linked lists the reader builds (layers,
 * surfaces, vertex maps, clips, envelopes, texture blocks and shaders) through their first, last
 * and next pointers. SurfaceNames and Surface are the lookups most cases share, and
 * HingeCornerNormal builds a two-triangle object to probe vertex-normal smoothing.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "lwo_test_support.h"

namespace {

using namespace lwotest;
using base::LwoId;
using base::LwoLayer;
using base::LwoObject;
using base::LwoSurface;
using base::LwoTexture;

// Names are collected in list order, so comparing the vector checks both which surfaces exist and
// the order the reader created them in.
std::vector<std::string> SurfaceNames(const LwoObject& o) {
  std::vector<std::string> names;
  for (const LwoSurface* s = o.surfaces.first; s; s = s->next) names.push_back(s->name);
  return names;
}

// Linear search by exact name; the first match wins and nullptr comes back when none matches, so a
// caller that dereferences the result relies on the name being present.
const LwoSurface* Surface(const LwoObject& o, const char* name) {
  for (const LwoSurface* s = o.surfaces.first; s; s = s->next) {
    if (s->name == name) return s;
  }
  return nullptr;
}

// The log capture starts before the read, so a warning from the reader both fails the empty-log
// check and can be shown as the failure message.
TEST(LwoRead, CurrentFormObjectReadsBackAsWritten) {
  testsupport::LogCapture log;
  const ReadResult r = ReadBytes(FullObject());
  // When the read fails, the last logged line, if any, is printed with the assertion.
  ASSERT_TRUE(r.object) << (log.get().empty() ? "" : log.get().back());
  const LwoObject& o = *r.object;
  EXPECT_TRUE(log.get().empty());

  ASSERT_EQ(o.layerCount(), 2);
  const LwoLayer& l0 = *o.layers.first;
  EXPECT_EQ(l0.name, "base");
  EXPECT_FLOAT_EQ(l0.pivot[0], 0.5f);
  ASSERT_EQ(l0.points.count(), 5);
  EXPECT_FLOAT_EQ(l0.points.points[3].pos[1], 3);
  ASSERT_EQ(l0.polygons.count(), 3);
  // The count sums corners over all polygons of the layer: two triangles and one quad give 3 + 3 +
  // 4 = 10.
  EXPECT_EQ(l0.polygons.vertexCount(), 10);
  EXPECT_EQ(l0.polygons.polygons[2].type, LwoId("FACE"));
  EXPECT_EQ(l0.polygons.polygons[2].vertexCount, 4);
  EXPECT_EQ(l0.polygons.polygons[2].vertices[0].point, 4);
  EXPECT_EQ(l0.polygons.polygons[2].smoothingGroup, 1);
  // The bounding box of the file is kept.
  EXPECT_FLOAT_EQ(l0.bbox[0], -5);
  EXPECT_FLOAT_EQ(l0.bbox[5], 5);

  const LwoLayer& l1 = *l0.next;
  EXPECT_EQ(l1.name, "second");
  EXPECT_EQ(l1.index, 1);
  EXPECT_EQ(l1.points.count(), 3);
  EXPECT_EQ(l1.polygons.count(), 1);
  // Without "BBOX" the box is measured.
  const float box[6] = {7, 7, 7, 8, 8, 7};
  // The box is compared value by value, and the index is printed with any mismatch.
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(l1.bbox[i], box[i]) << i;

  // Point-to-polygon lists and polygon normals.
  const auto& listed = l0.points.points[2].polygons;
  // Point 2 is a corner of all three polygons of the first layer, so its back-reference list names
  // polygons 0, 1 and 2 in ascending order.
  EXPECT_EQ(std::vector<int>(listed.begin(), listed.end()), (std::vector<int>{0, 1, 2}));
  // Polygon 0 lies in a plane of constant z, so its unit normal is (0, 0, 1).
  EXPECT_FLOAT_EQ(l0.polygons.polygons[0].normal[2], 1.0f);

  // Vertex maps: two per point, two per polygon, referenced from points and corners.
  ASSERT_EQ(l0.vmapCount(), 4);
  EXPECT_EQ(l0.vmaps.first->type, LwoId("TXUV"));
  EXPECT_EQ(l0.vmaps.first->entryCount, 3);
  // Point 0 is referenced from both per-point maps: the uv map first, whose entry 0 holds the
  // point's uv with v = 0.75, then the weight map.
  ASSERT_EQ(l0.points.points[0].vmapRefs.size(), 2u);
  EXPECT_FLOAT_EQ(l0.points.points[0].vmapRefs[0].vmap->value(0)[1], 0.75f);
  EXPECT_EQ(l0.points.points[0].vmapRefs[1].vmap->type, LwoId("WGHT"));
  // The corner's references keep the file's order, with the weight entry before the uv entry, so
  // any user of the references has to pick the uv map by type and not by position.
  const auto& corner = l0.polygons.polygons[1].vertices[0];  // polygon 1, point 0
  ASSERT_EQ(corner.vmapRefs.size(), 2u);
  EXPECT_EQ(corner.vmapRefs[0].vmap->type, LwoId("WGHT"));
  // value(entry) gives the components of one map entry; component 0 is the corner's own u.
  EXPECT_FLOAT_EQ(corner.vmapRefs[1].vmap->value(corner.vmapRefs[1].entry)[0], 0.5f);
  // An entry naming a point its polygon does not use is ignored.
  for (int k = 0; k < 3; ++k) {
    // Every corner of polygon 0 is checked, since the stray entry could otherwise have been
    // attached to any of them.
    for (const auto& ref : l0.polygons.polygons[0].vertices[k].vmapRefs) EXPECT_NE(ref.vmap->type, LwoId("TXUV"));
  }

  // Surfaces: the two of the file, then the default one for the tag "Rope".
  EXPECT_EQ(SurfaceNames(o), (std::vector<std::string>{"Wood", "Metal", "Rope"}));
  // Surfaces are compared by pointer, so the polygon must hold the very default surface made for
  // its tag, not a copy.
  EXPECT_EQ(l0.polygons.polygons[1].surface, Surface(o, "Rope"));
  EXPECT_EQ(l1.polygons.polygons[0].surface, Surface(o, "Wood"));
  const LwoSurface& wood = *Surface(o, "Wood");
  EXPECT_FLOAT_EQ(wood.color.rgb[2], 0.125f);
  EXPECT_FLOAT_EQ(wood.diffuse.value, 0.75f);
  // An envelope index of 1 names the first entry of o.envelopes, here the only one.
  EXPECT_EQ(wood.diffuse.envelope, 1);
  EXPECT_FLOAT_EQ(wood.smoothingAngle, 1.5f);
  EXPECT_EQ(wood.sides, 3);
  const LwoSurface& metal = *Surface(o, "Metal");
  EXPECT_EQ(metal.sourceName, "Wood");
  EXPECT_FLOAT_EQ(metal.glossiness.value, 0.9f);
  EXPECT_EQ(metal.line.enabled, 1);

  // Clip and envelope.
  ASSERT_EQ(o.clipCount(), 1);
  const base::LwoClip& clip = *o.clips.first;
  EXPECT_EQ(clip.type, LwoId("STIL"));
  EXPECT_EQ(clip.still.name, "images/wood.tga");
  EXPECT_FLOAT_EQ(clip.duration, 10);
  EXPECT_FLOAT_EQ(clip.frameRate, 24);
  EXPECT_FLOAT_EQ(clip.gamma.value, 2.2f);
  EXPECT_FLOAT_EQ(clip.contrast.value, 1.0f);
  // A filter keeps its name and the bytes after it as raw data.
  ASSERT_EQ(clip.imageFilters.count, 1);
  EXPECT_EQ(clip.imageFilters.first->name, "Blur");
  EXPECT_EQ(clip.imageFilters.first->data, (std::vector<unsigned char>{42}));

  ASSERT_EQ(o.envelopeCount(), 1);
  const base::LwoEnvelope& env = *o.envelopes.first;
  EXPECT_EQ(env.name, "Position.X");
  EXPECT_EQ(env.postBehavior, 4);
  ASSERT_EQ(env.keyCount(), 3);
  // Keys are walked from the first through next; keys.last reaches the third directly.
  const base::LwoKey* k0 = env.keys.first;
  EXPECT_FLOAT_EQ(k0->time, 0);
  EXPECT_EQ(k0->shape, LwoId("BEZ2"));
  EXPECT_FLOAT_EQ(k0->params[3], 4);
  EXPECT_FLOAT_EQ(k0->next->time, 0.5f);
  const base::LwoKey* k2 = env.keys.last;
  EXPECT_FLOAT_EQ(k2->value, 5);
  EXPECT_EQ(k2->shape, LwoId("TCB "));
  EXPECT_FLOAT_EQ(k2->continuity, 0.2f);
}

TEST(LwoRead, TextureBlocksKeptPerChannelInOrdinalOrder) {
  const ReadResult r = ReadBytes(FullObject());
  ASSERT_TRUE(r.object);
  const LwoSurface& wood = *Surface(*r.object, "Wood");

  // Colour: the block ordered 0x70 comes before the one ordered 0x80.
  ASSERT_EQ(wood.color.textures.count, 2);
  // The list is kept in ordinal order, with ordinals compared as strings of bytes.
  const LwoTexture& first = *wood.color.textures.first;
  EXPECT_EQ(first.order, "\x70");
  EXPECT_EQ(first.imageMap.clip, 2);
  const LwoTexture& image = *first.next;
  EXPECT_EQ(image.type, LwoId("IMAP"));
  EXPECT_EQ(image.opacityType, 1);
  EXPECT_FLOAT_EQ(image.opacity.value, 0.5f);
  EXPECT_FLOAT_EQ(image.tmap.size.value[2], 4);
  EXPECT_FLOAT_EQ(first.tmap.size.value[0], 1);  // default
  EXPECT_EQ(image.tmap.coordinateSystem, 1);
  EXPECT_EQ(image.imageMap.projection, 5);
  EXPECT_EQ(image.imageMap.vmapName, "uv");
  EXPECT_EQ(image.imageMap.wrapHeight, 2);

  ASSERT_EQ(wood.diffuse.textures.count, 1);
  const LwoTexture& proc = *wood.diffuse.textures.first;
  // A disabled block is still kept in its channel's list; only the flag records that it is off.
  EXPECT_EQ(proc.enabled, 0);
  EXPECT_FLOAT_EQ(proc.procedural.values[1], 0.2f);
  EXPECT_FLOAT_EQ(proc.procedural.values[2], 0.0f);
  EXPECT_EQ(proc.procedural.name, "Turbulence");
  // The bytes that follow the procedural's name are kept as uninterpreted data.
  EXPECT_EQ(proc.procedural.data, (std::vector<unsigned char>{7, 9}));

  ASSERT_EQ(wood.bump.textures.count, 1);
  const base::LwoGradient& grad = wood.bump.textures.first->gradient;
  EXPECT_EQ(grad.paramName, "Slope");
  EXPECT_FLOAT_EQ(grad.start, -1);
  ASSERT_EQ(grad.keys.size(), 2u);
  EXPECT_FLOAT_EQ(grad.keys[1].value, 1);
  EXPECT_FLOAT_EQ(grad.keys[1].output[2], 0);
  // Here the interpolation list holds one entry per gradient key.
  EXPECT_EQ(grad.interpolation, (std::vector<int>{1, 2}));

  ASSERT_EQ(wood.shaderCount(), 1);
  EXPECT_EQ(wood.shaders.first->name, "Halftone");
  EXPECT_EQ(wood.shaders.first->enabled, 1);

  // The block of an unknown channel is dropped; no other list holds it.
  int kept = 0;
  // Sums the texture counts of every other channel; reflection and transparency keep their lists
  // inside their value member.
  for (const auto* list : {&wood.luminosity.textures, &wood.specularity.textures, &wood.glossiness.textures,
                           &wood.reflection.value.textures, &wood.transparency.value.textures,
                           &wood.refractiveIndex.textures, &wood.translucency.textures}) {
    kept += list->count;
  }
  EXPECT_EQ(kept, 0);
}

TEST(LwoRead, DefaultSurfacesForTagsWithoutSurface) {
  IffWriter w;
  w.Chunk("FORM").Id("LWO2");
  Tags(w, {"A", "B", "C"});
  Points(w, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  Faces(w, {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}});
  // Pairs are polygon index and tag index: polygon 0 uses "C", polygon 1 uses "A" and polygon 2
  // uses "C" again. Default surfaces are therefore made for "C" and then "A", and only one is made
  // for "C".
  PolygonTags(w, "SURF", {{0, 2}, {1, 0}, {2, 2}});
  // "B" is the only surface the file defines, so it keeps its place at the head of the list.
  w.Chunk("SURF").S0("B").S0("").End();
  const ReadResult r = ReadBytes(w.End().bytes());
  ASSERT_TRUE(r.object);
  // Made when first met, each once; "B" stays the file's.
  EXPECT_EQ(SurfaceNames(*r.object), (std::vector<std::string>{"B", "C", "A"}));
  const LwoSurface& c = *Surface(*r.object, "C");
  EXPECT_FLOAT_EQ(c.color.rgb[1], 0.78431f);
  EXPECT_FLOAT_EQ(c.diffuse.value, 1.0f);
  EXPECT_FLOAT_EQ(c.glossiness.value, 0.4f);
  EXPECT_FLOAT_EQ(c.bump.value, 1.0f);
  EXPECT_FLOAT_EQ(c.refractiveIndex.value, 1.0f);
  EXPECT_EQ(c.sides, 1);
  EXPECT_EQ(r.object->layers.first->polygons.polygons[1].surface, Surface(*r.object, "A"));
  // No "LAYR": the one layer the object starts with.
  EXPECT_EQ(r.object->layerCount(), 1);
}

TEST(LwoRead, OddChunkSizesArePadded) {
  IffWriter w;
  w.Chunk("FORM").Id("LWO2");
  // The length argument keeps the terminating NUL, making the tag body 5 bytes long before
  // padding.
  w.Chunk("TAGS").Raw(std::string("Wood\0", 5)).End();  // 5 bytes, 6 in the file
  Points(w, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  w.Chunk("ZZZZ").U1(9).End();  // unknown, odd, skipped with its pad
  Faces(w, {{0, 1, 2}});
  const std::string bytes = w.End().bytes();
  // FORM header and id 12; TAGS 8 + 5 + 1 pad = 14; PNTS 8 + 3 × 12 = 44; ZZZZ 8 + 1 + 1 pad = 10;
  // POLS 8 + 4 type + 2 count + 3 two-byte indices = 20.
  ASSERT_EQ(bytes.size(), 12u + 14 + 44 + 10 + 20);
  const ReadResult r = ReadBytes(bytes);
  ASSERT_TRUE(r.object);
  // The pad byte after the odd TAGS body must not be read as a second, empty tag name.
  EXPECT_EQ(r.object->tags.names, (std::vector<std::string>{"Wood"}));
  EXPECT_EQ(r.object->layers.first->points.count(), 3);
  EXPECT_EQ(r.object->layers.first->polygons.count(), 1);
}

// Two triangles sharing the edge from point 0 to point 1; the second is tilted so that the
// normals differ by degrees. The corner normal at point 0 of the first triangle.
struct Hinge {
  // Tilt in degrees between the two triangles' normals.
  float degrees;
  // Written as the surface's SMAN value in radians: 1.5 lies between 80° (1.396) and 89° (1.553),
  // which sets those two cases on opposite sides of the limit.
  float smoothingAngle;
  // When set, a SMGP tag puts the second triangle in smoothing group 1.
  bool separateGroups;
};

std::array<float, 3> HingeCornerNormal(const Hinge& h) {
  // Degrees to radians.
  const float a = h.degrees * 3.14159265f / 180.0f;
  IffWriter w;
  w.Chunk("FORM").Id("LWO2");
  Tags(w, {"Default", "group"});
  // At a = 0, point 3 mirrors point 2 across the shared edge and both normals are (0, 0, 1).
  // Raising a tilts the second normal about the x axis to (0, sin a, cos a), so a smoothed corner
  // gets the bisector (0, sin a/2, cos a/2).
  Points(w, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -std::cos(a), std::sin(a)}});
  Faces(w, {{0, 1, 2}, {1, 0, 3}});
  // Only polygon 1 is tagged; polygon 0 keeps whatever group it has without a tag.
  if (h.separateGroups) PolygonTags(w, "SMGP", {{1, 1}});
  w.Chunk("SURF").S0("Default").S0("").Sub("SMAN").F4(h.smoothingAngle).End().End();
  const ReadResult r = ReadBytes(w.End().bytes());
  EXPECT_TRUE(r.object);
  // The helper returns a value, so it uses EXPECT; on a failed read the zero normal makes the
  // caller's comparisons fail instead of dereferencing null.
  if (!r.object) return {};
  // Corner 0 of polygon 0 is point 0, which lies on the shared edge and so can be smoothed with
  // the second triangle.
  const auto& v = r.object->layers.first->polygons.polygons[0].vertices[0];
  EXPECT_EQ(v.point, 0);
  return {v.normal[0], v.normal[1], v.normal[2]};
}

TEST(LwoRead, VertexNormalsSmoothWithinAngleAndGroup) {
  const float half80 = 40.0f * 3.14159265f / 180.0f;  // the average of two normals 80° apart
  const float half89 = 44.5f * 3.14159265f / 180.0f;
  struct Case {
    const char* name;
    Hinge hinge;
    std::array<float, 3> normal;
  };
  const Case cases[] = {
      {"80 degrees within 1.5", {80, 1.5f, false}, {0, std::sin(half80), std::cos(half80)}},
      {"89 degrees beyond 1.5", {89, 1.5f, false}, {0, 0, 1}},
      {"89 degrees within the older form's 1.56207", {89, 1.56207f, false}, {0, std::sin(half89), std::cos(half89)}},
      {"angle 0 keeps the face normal", {10, 0, false}, {0, 0, 1}},
      {"other smoothing group never mixes", {10, 1.5f, true}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds and reads its own object, so the cases share no state.
    const auto n = HingeCornerNormal(c.hinge);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[i], c.normal[i], 1e-5f) << i;
  }
}

TEST(LwoRead, OlderFormObjectWithDetailPolygonsAndConvertedSurface) {
  const ReadResult r = ReadBytes(OldObject());
  ASSERT_TRUE(r.object);
  const LwoObject& o = *r.object;
  EXPECT_EQ(o.layerCount(), 1);
  const LwoLayer& l = *o.layers.first;
  ASSERT_EQ(l.polygons.count(), 3);
  EXPECT_EQ(l.polygons.polygons[0].vertexCount, 4);
  EXPECT_EQ(l.polygons.polygons[1].vertexCount, 3);  // the detail polygon
  EXPECT_EQ(l.polygons.polygons[1].type, LwoId("FACE"));
  EXPECT_EQ(SurfaceNames(o), (std::vector<std::string>{"Hull", "Deck"}));
  EXPECT_EQ(l.polygons.polygons[0].surface->name, "Hull");
  EXPECT_EQ(l.polygons.polygons[1].surface->name, "Deck");
  EXPECT_EQ(l.polygons.polygons[2].surface->name, "Deck");

  const LwoSurface& hull = *o.surfaces.first;
  EXPECT_FLOAT_EQ(hull.color.rgb[0], 1.0f);
  EXPECT_FLOAT_EQ(hull.color.rgb[2], 0.2f);
  EXPECT_FLOAT_EQ(hull.diffuse.value, 0.5f);
  EXPECT_NEAR(hull.glossiness.value, 0.2f, 1e-5f);
  EXPECT_FLOAT_EQ(hull.smoothingAngle, 1.56207f);

  // Image names became clips: the reflection image, then the texture's.
  ASSERT_EQ(o.clipCount(), 2);
  // Clip indices start at 1: the reflection image became the first clip, and the texture's image,
  // planks.tga, became the second.
  EXPECT_EQ(hull.reflection.clip, 1);
  EXPECT_EQ(o.clips.last->still.name, "planks.tga");

  ASSERT_EQ(hull.color.textures.count, 1);
  const LwoTexture& t = *hull.color.textures.first;
  EXPECT_EQ(t.type, LwoId("IMAP"));
  EXPECT_EQ(t.imageMap.projection, 0);
  EXPECT_EQ(t.imageMap.clip, 2);
  EXPECT_EQ(t.imageMap.axis, 1);
  EXPECT_EQ(t.negative, 1);
  EXPECT_FLOAT_EQ(t.tmap.size.value[1], 2);
  ASSERT_EQ(hull.bump.textures.count, 1);
  EXPECT_EQ(hull.bump.textures.first->type, LwoId("PROC"));
  EXPECT_FLOAT_EQ(hull.bump.textures.first->procedural.values[0], 0.25f);
  ASSERT_EQ(hull.shaderCount(), 1);
  EXPECT_EQ(hull.shaders.first->data, (std::vector<unsigned char>{1, 2}));

  // The velocity made three linear envelopes from the centre, the first one the centre's.
  ASSERT_EQ(o.envelopeCount(), 3);
  // The centre's envelope is the first of the three, Position.X.
  EXPECT_EQ(t.tmap.center.envelope, 1);
  const char* names[3] = {"Position.X", "Position.Y", "Position.Z"};
  int i = 0;
  // The counter moves together with the list, and the asserted count of 3 keeps names[i] in range.
  for (const base::LwoEnvelope* e = o.envelopes.first; e; e = e->next, ++i) {
    EXPECT_EQ(e->name, names[i]);
    EXPECT_EQ(e->preBehavior, 5);
    EXPECT_EQ(e->postBehavior, 5);
    ASSERT_EQ(e->keyCount(), 2);
    EXPECT_FLOAT_EQ(e->keys.last->time, 1);
  }
  EXPECT_FLOAT_EQ(o.envelopes.first->keys.first->value, 1);
  EXPECT_FLOAT_EQ(o.envelopes.first->keys.last->value, 16);
}

TEST(LwoRead, FileAndMemoryGiveTheSameObject) {
  testsupport::TempDir dir;
  dir.write("full.lwo", FullObject());
  unsigned id = 0;
  int pos = -1;
  // LwoReadObject takes the path and two outputs for the failing chunk id and position, and
  // ObjectPtr owns the returned object.
  ObjectPtr fromFile(base::LwoReadObject(base::ToolPath(dir.path("full.lwo")), &id, &pos));
  ASSERT_TRUE(fromFile);
  const ReadResult fromMemory = ReadBytes(FullObject());
  EXPECT_EQ(SurfaceNames(*fromFile), SurfaceNames(*fromMemory.object));
  EXPECT_EQ(fromFile->layers.last->points.count(), 3);
  EXPECT_EQ(fromFile->layers.first->polygons.vertexCount(), fromMemory.object->layers.first->polygons.vertexCount());

  // A damaged file reports the same place either way.
  std::string bad = FullObject().substr(0, 200);
  dir.write("bad.lwo", bad);
  testsupport::LogCapture log;
  EXPECT_FALSE(ObjectPtr(base::LwoReadObject(base::ToolPath(dir.path("bad.lwo")), &id, &pos)));
  const ReadResult badMemory = ReadBytes(bad);
  // The file reader and the memory reader must report the same failing chunk and offset for the
  // same bytes.
  EXPECT_EQ(id, badMemory.failId);
  EXPECT_EQ(pos, badMemory.failPos);
  EXPECT_TRUE(log.contains("bad.lwo"));

  // A missing file leaves the fault outputs alone.
  id = 7;
  pos = 7;
  EXPECT_FALSE(ObjectPtr(base::LwoReadObject(base::ToolPath(dir.path("none.lwo")), &id, &pos)));
  EXPECT_EQ(id, 7u);
  EXPECT_EQ(pos, 7);
}

}  // namespace

namespace {

// Writes the test objects as the fuzz target's seed corpus:
//   test_lwo --gtest_also_run_disabled_tests --gtest_filter='*WriteFuzzSeeds' with
//   QUILLANE_LWO_SEEDS set to fuzz/corpus/lwo_reader.
TEST(LwoRead, DISABLED_WriteFuzzSeeds) {
  // The target folder comes from the environment; the assertion stops the run when it is unset, so
  // nothing is written anywhere else.
  const char* dir = std::getenv("QUILLANE_LWO_SEEDS");
  ASSERT_TRUE(dir);
  const std::pair<const char*, std::string> seeds[] = {
      {"full.lwo", lwotest::FullObject()},
      {"old.lwo", lwotest::OldObject()},
      {"hinge.lwo", lwotest::SimpleObject({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -0.2f, 1}}, {{0, 1, 2}, {1, 0, 3}}, 1.5f)},
      {"empty_polygon.lwo", lwotest::SimpleObject({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {}, {2, 1, 0}})},
      {"nan_point.lwo", lwotest::SimpleObject({{0, 0, 0}, {std::nanf(""), 0, 0}, {0, 1, 0}}, {{0, 1, 2}})},
  };
  for (const auto& [name, bytes] : seeds) {
    // Each seed is written in binary mode, and the temporary stream flushes and closes at the end
    // of the statement.
    std::ofstream(std::string(dir) + "/" + name, std::ios::binary) << bytes;
  }
}

}  // namespace
