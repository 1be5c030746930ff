// The graph and boundary built from a floor, the mesh record round trip, damaged records, and the
// floor queries against their plain linear versions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "../base/test_support.h"
#include "graphics/Camera.h"
#include "navmesh_test_support.h"
#include "plain_navmesh.h"

namespace navtest {
namespace {

// The floors the query comparisons run on.
std::vector<std::pair<const char*, std::function<void(cl_Mesh&)>>> Floors() {
  // Each entry pairs a name, used in failure messages and to pick the finer step and margin for
  // "slivers", with a builder that adds that floor's faces to an empty mesh.
  return {
      {"holes",
       [](cl_Mesh& m) {
         st_FloorSpec s;
         // Cells (3, 3) and (3, 4) are neighbours, so together they make one two-cell hole.
         s.holes = {{3, 3}, {3, 4}, {6, 2}, {7, 7}, {0, 9}};
         BuildFloor(m, s);
       }},
      {"islands",
       [](cl_Mesh& m) {
         st_FloorSpec s;
         s.cellsX = 4, s.cellsZ = 4;
         BuildFloor(m, s);
         // The same spec is built a second time, shifted to x = 200, z = 30, so one mesh holds two
         // floors with no edge in common and the graph gets no link between them.
         s.origin = V3(200, 0, 30);
         BuildFloor(m, s);
       }},
      {"slivers",
       [](cl_Mesh& m) {
         st_FloorSpec s;
         // 40 × 2 cells of 0.05 make a floor 2 units long and 0.1 wide of thin triangles, which is
         // why the tests that use this list step 0.01 and use a margin of 1e-3 here.
         s.cellsX = 40, s.cellsZ = 2, s.cell = 0.05f;
         BuildFloor(m, s);
       }},
      {"duplicates and quads",
       [](cl_Mesh& m) {
         st_FloorSpec s;
         // Faces get their own copies of shared corners, which the nav mesh must still join into
         // one graph; quads gives faces with four corners, so nothing here may assume triangles.
         s.duplicateVertices = true;
         s.quads = true;
         s.holes = {{5, 5}};
         BuildFloor(m, s);
       }},
      {"ten corners", [](cl_Mesh& m) { AddPolygonFace(m, V3(0, 0, 0), 50.0f, 10); }},
      {"far away",
       [](cl_Mesh& m) {
         st_FloorSpec s;
         // Near 1e6 a float can only change in steps of 0.0625, so every query here runs on coarse
         // coordinates.
         s.origin = V3(1.0e6f, 5, -1.0e6f);
         s.holes = {{2, 2}};
         BuildFloor(m, s);
       }},
  };
}

// Each adjacent face gives an edge's node the two other edges of that face as neighbours. In one
// cell the diagonal has two faces and gets 4 neighbours, while each outer edge has one face and
// gets 2.
TEST(NavMeshGraph, OneNodePerEdgeWithNeighboursFromTheAdjacentFaces) {
  cl_Mesh m;
  st_FloorSpec s;
  s.cellsX = 1, s.cellsZ = 1;
  BuildFloor(m, s);  // two triangles: four outer edges and a diagonal
  auto nav = NavMeshFrom(m);
  ASSERT_EQ(nav->GetNodes().size(), 5u);
  // Boundary points come in pairs, one pair per boundary edge: 4 outer edges give 8 points.
  EXPECT_EQ(nav->GetBoundaryPoints().size(), 8u);
  for (const auto& n : nav->GetNodes()) {
    const auto* e = static_cast<const cl_Mesh::st_Edge*>(n.element);
    EXPECT_EQ(n.neighbourCount, 2 * e->faces.size()) << "node " << n.id;
    EXPECT_EQ(n.id, e->index + 1);
  }
}

// With the triangle added twice over the same three vertices, every edge lies on two faces. Each
// face then lists the same two other edges, so neighbours repeat and no edge is boundary.
TEST(NavMeshGraph, NeighbourReachedThroughTwoFacesIsListedTwice) {
  cl_Mesh m;
  auto* a = m.AddVertex(V3(0, 0, 0), V3(0, 1, 0), V2(0, 0));
  auto* b = m.AddVertex(V3(10, 0, 0), V3(0, 1, 0), V2(0, 0));
  auto* c = m.AddVertex(V3(0, 0, 10), V3(0, 1, 0), V2(0, 0));
  m.AddTriangle(a, b, c);
  m.AddTriangle(a, c, b);  // the same triangle again, wound the other way
  auto nav = NavMeshFrom(m);
  ASSERT_EQ(nav->GetNodes().size(), 3u);
  const auto& n = nav->GetNodes()[0];
  ASSERT_EQ(n.neighbourCount, 4);
  // Of node 0's four neighbours, its first one appears exactly twice.
  EXPECT_EQ(std::count(n.neighbours, n.neighbours + 4, n.neighbours[0]), 2);
  EXPECT_TRUE(nav->GetBoundaryPoints().empty());
}

// For every boundary edge, a point one step behind its midpoint (against the normal) must lie on
// the floor, and a point one step ahead must not. A step of 0.5 would cross the whole 0.1-wide
// sliver floor, so that floor uses 0.01.
TEST(NavMeshGraph, BoundaryNormalsPointOutOfTheFloor) {
  for (auto& [name, build] : Floors()) {
    cl_Mesh m;
    build(m);
    auto nav = NavMeshFrom(m);
    const st_Floor floor = FloorOf(*nav->GetMesh());
    const auto& pts = nav->GetBoundaryPoints();
    ASSERT_FALSE(pts.empty()) << name;
    for (size_t i = 0; i < nav->GetBoundaryNormals().size(); ++i) {
      // Normals are indexed per edge and points per endpoint, so edge i runs from pts[2i] to
      // pts[2i+1].
      const tPoint mid = (pts[2 * i] + pts[2 * i + 1]) * 0.5f;
      const tPoint n = nav->GetBoundaryNormals()[i];
      EXPECT_NEAR(n.length(), 1.0f, 1e-4f);
      const float step = std::string(name) == "slivers" ? 0.01f : 0.5f;
      EXPECT_TRUE(OnFloor(floor, mid.x - n.x * step, mid.z - n.z * step, 0.0)) << name << " edge " << i;
      EXPECT_FALSE(OnFloor(floor, mid.x + n.x * step, mid.z + n.z * step, 0.0)) << name << " edge " << i;
    }
  }
}

// A nav mesh written with WriteMesh and read back must match exactly: node positions, neighbour
// order, boundary points and normals.
TEST(NavMeshGraph, WriteAndReadGiveTheSameGraphAndBoundary) {
  cl_Mesh m;
  st_FloorSpec s;
  s.holes = {{4, 4}};
  s.duplicateVertices = true;
  BuildFloor(m, s);
  auto first = NavMeshFrom(m);
  testsupport::TempDir dir;
  const std::string path = dir.path("nav.bin");
  {
    // The block ends the File's life before dir.read takes the bytes.
    base::File f(base::ToolPath(path), base::File::STATUS_WRITE);
    first->WriteMesh(&f);
  }
  auto second = NavMeshFromBytes(dir.read("nav.bin"));
  ASSERT_EQ(first->GetNodes().size(), second->GetNodes().size());
  for (size_t i = 0; i < first->GetNodes().size(); ++i) {
    const auto& a = first->GetNodes()[i];
    const auto& b = second->GetNodes()[i];
    EXPECT_EQ(a.position, b.position);
    ASSERT_EQ(a.neighbourCount, b.neighbourCount);
    // Neighbours are compared by id because the two nav meshes hold different node objects.
    for (int k = 0; k < a.neighbourCount; ++k) EXPECT_EQ(a.neighbours[k]->id, b.neighbours[k]->id);
  }
  EXPECT_EQ(first->GetBoundaryPoints(), second->GetBoundaryPoints());
  EXPECT_EQ(first->GetBoundaryNormals(), second->GetBoundaryNormals());
}

TEST(NavMeshGraph, DuplicateVerticesAreMergedIntoOneGraph) {
  cl_Mesh shared, split;
  st_FloorSpec s;
  BuildFloor(shared, s);
  s.duplicateVertices = true;
  BuildFloor(split, s);
  auto a = NavMeshFrom(shared);
  auto b = NavMeshFrom(split);
  // Split and shared corners must give the same graph. The default floor, with no holes, has 40
  // boundary edges and so 80 points.
  EXPECT_EQ(a->GetNodes().size(), b->GetNodes().size());
  EXPECT_EQ(a->GetBoundaryPoints().size(), b->GetBoundaryPoints().size());
  EXPECT_EQ(b->GetBoundaryPoints().size(), 2u * 40u);
}

// Both the first half of a valid record and a short three-byte record must log exactly one
// "ERROR:" line and leave a nav mesh whose queries fail quietly. The nearest node is the origin,
// FindPath fails without touching the caller's list, and nothing is inside.
TEST(NavMeshRecord, DamagedRecordLeavesAnEmptyNavMeshAndOneError) {
  cl_Mesh m;
  BuildFloor(m, st_FloorSpec{});
  std::string bytes = MeshRecord(m);
  for (const std::string& damaged : {bytes.substr(0, bytes.size() / 2), std::string("\x05\x00\x00", 3)}) {
    testsupport::LogCapture log;
    auto nav = NavMeshFromBytes(damaged);
    int errors = 0;
    // The bool from the comparison adds 1 for each line that holds "ERROR:".
    for (const auto& line : log.get()) errors += line.find("ERROR:") != std::string::npos;
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(nav->GetNodes().empty());
    EXPECT_EQ(nav->GetNearestNodePosition(tPoint(5, 0, 5)), tPoint(0, 0, 0));
    tPointList path{tPoint(1, 2, 3)};
    EXPECT_FALSE(nav->FindPath(tPoint(5, 0, 5), tPoint(50, 0, 50), path, nullptr));
    EXPECT_EQ(path.size(), 1u);
    EXPECT_FALSE(nav->IsInside(tPoint(5, 0, 5)));
  }
}

// The grid-backed queries must give exactly the same answers as cl_PlainNavMesh's linear scans.
// Even draws use random points; odd draws use lattice points, where grid walks are most likely to
// skip a cell.
TEST(NavMeshQueries, GridAnswersEqualTheLinearScans) {
  std::mt19937 rng(7);
  for (auto& [name, build] : Floors()) {
    cl_Mesh m;
    build(m);
    auto nav = NavMeshFrom(m);
    const cl_PlainNavMesh plain(*nav->GetMesh());
    float b[6];
    nav->GetBounds(b);
    // The bounds are min x, y, z then max x, y, z. Points are drawn up to 20% of the size plus one
    // unit beyond each side: a floor 100 wide gets a margin of 21.
    const float mx = (b[3] - b[0]) * 0.2f + 1.0f, mz = (b[5] - b[2]) * 0.2f + 1.0f;
    std::uniform_real_distribution<float> ux(b[0] - mx, b[3] + mx), uz(b[2] - mz, b[5] + mz);
    // Every other query on a lattice of half cells of the grid floors: segments along edges,
    // through corners and of no length, where the grid walk along a segment must miss nothing.
    std::uniform_int_distribution<int> lattice(-2, 22);
    // Twenty steps across the bounds, drawn from −2 to 22, reach two steps past each side. On a
    // floor 100 wide that is every 5 units from −10 to 110.
    const float stepX = (b[3] - b[0]) / 20.0f, stepZ = (b[5] - b[2]) / 20.0f;
    auto onLattice = [&](float y) { return tPoint(b[0] + stepX * lattice(rng), y, b[2] + stepZ * lattice(rng)); };
    for (int i = 0; i < 2000; ++i) {
      tPoint p(ux(rng), 3.0f, uz(rng)), q(ux(rng), 0.0f, uz(rng));
      // p sits at height 3 and q at height 0, so heights differ. When i % 10 == 1, q is p itself,
      // a segment of no length.
      if (i % 2) p = onLattice(3.0f), q = i % 10 == 1 ? p : onLattice(0.0f);
      ASSERT_EQ(nav->IsInside(p), plain.IsInside(p)) << name << " " << i;
      tPoint near;
      nav->GetNearestBoundaryPoint(p, near);
      // The nearest boundary point is compared for exact equality, not within a tolerance.
      ASSERT_EQ(near, plain.NearestBoundaryPoint(p)) << name << " " << i;
      ASSERT_EQ(nav->SegmentHitsBoundary(p, q), plain.SegmentHitsBoundary(p, q)) << name << " " << i;
    }
  }
}

// A point is tested at height −500, far from the floor, so IsInside must decide from x and z
// alone. Points whose answer changes when they are allowed a margin lie too close to an edge to
// judge and are skipped; at least 1500 of the 2000 must still be checked.
TEST(NavMeshQueries, InsideTestAgreesWithTheFacesAndIgnoresHeight) {
  std::mt19937 rng(11);
  for (auto& [name, build] : Floors()) {
    cl_Mesh m;
    build(m);
    auto nav = NavMeshFrom(m);
    const st_Floor floor = FloorOf(*nav->GetMesh());
    float b[6];
    nav->GetBounds(b);
    std::uniform_real_distribution<float> ux(b[0] - 5, b[3] + 5), uz(b[2] - 5, b[5] + 5);
    int checked = 0;
    for (int i = 0; i < 2000; ++i) {
      const float x = ux(rng), z = uz(rng);
      const double margin = std::string(name) == "slivers" ? 1e-3 : 1e-2;
      // Points right at an edge may go either way.
      if (OnFloor(floor, x, z, 0.0) != OnFloor(floor, x, z, margin)) continue;
      ++checked;
      ASSERT_EQ(nav->IsInside(tPoint(x, -500.0f, z)), OnFloor(floor, x, z, 0.0)) << name << " " << x << "," << z;
    }
    EXPECT_GT(checked, 1500) << name;
  }
}

TEST(NavMeshQueries, RayThroughACornerCountsOnce) {
  cl_Mesh m;
  st_FloorSpec s;
  s.cellsX = 1, s.cellsZ = 1, s.cell = 10.0f;
  BuildFloor(m, s);
  auto nav = NavMeshFrom(m);
  // The ray along (1, 1) from the middle leaves exactly through the corner (10, 10).
  EXPECT_TRUE(nav->IsInside(tPoint(5, 0, 5)));
  EXPECT_TRUE(nav->IsInside(tPoint(2, 0, 2)));
  // A ray from (−2, −2) passes two corners, (0, 0) and (10, 10). It must count an even number of
  // crossings, so each corner counts once.
  EXPECT_FALSE(nav->IsInside(tPoint(-2, 0, -2)));
}

TEST(NavMeshQueries, SegmentCrossingsAtAnyScaleAndTouchingEndsDoNotCount) {
  // With cells of 64, a corner at 1e6 = 64 × 15625 lies exactly on a float. A half-unit crossing
  // there spans only 8 of the 0.0625 float steps.
  for (const V3 origin : {V3(0, 0, 0), V3(1.0e6f, 0, 1.0e6f), V3(-3.0e5f, 0, 2.0e5f)}) {
    cl_Mesh m;
    st_FloorSpec s;
    s.cellsX = 2, s.cellsZ = 2, s.cell = 64.0f, s.origin = origin;
    BuildFloor(m, s);
    auto nav = NavMeshFrom(m);
    const tPoint o(origin.x, 0, origin.z);
    // Short segments across the left edge (x = origin.x) are seen.
    EXPECT_TRUE(nav->SegmentHitsBoundary(o + tPoint(-0.25f, 0, 10), o + tPoint(0.25f, 0, 10.2f)));
    EXPECT_FALSE(nav->SegmentHitsBoundary(o + tPoint(0.25f, 0, 10), o + tPoint(0.75f, 0, 10.2f)));
    // Ends on an edge, or running along it, stay inside.
    EXPECT_FALSE(nav->SegmentHitsBoundary(o + tPoint(20, 0, 20), o + tPoint(0, 0, 20)));
    EXPECT_FALSE(nav->SegmentHitsBoundary(o + tPoint(0, 0, 10), o + tPoint(0, 0, 100)));
    // Long segments over the whole floor.
    EXPECT_TRUE(nav->SegmentHitsBoundary(o + tPoint(-500, 0, 64), o + tPoint(500, 0, 65)));
  }
}

// Target x = 2 lies 2 units from the edge, inside the 5-unit margin. The expected x, 27.5, is
// halfway between the margin line x = 5 and a.x = 50, while z and y stay the target's.
TEST(NavMeshQueries, AdjustPointKeepsTargetsOffTheBoundary) {
  auto nav = FloorNavMesh(5, 5);
  const tPoint a(50, 1, 50);
  EXPECT_EQ(nav->AdjustPoint(a, tPoint(-10, 7, 50), 5.0f), a);  // outside: stays at a, with a's y
  EXPECT_EQ(nav->AdjustPoint(a, tPoint(40, 7, 40), 5.0f), tPoint(40, 7, 40));
  const tPoint moved = nav->AdjustPoint(a, tPoint(2, 7, 50), 5.0f);  // 2 from the edge x = 0
  EXPECT_FLOAT_EQ(moved.x, (5.0f + 50.0f) * 0.5f);
  EXPECT_FLOAT_EQ(moved.z, 50.0f);
  EXPECT_FLOAT_EQ(moved.y, 7.0f);
}

TEST(NavMeshQueries, CentreBoundsDistancesAndPicks) {
  auto nav = FloorNavMesh(5, 5);
  const tPoint c = nav->GetCenter();
  // The expected centre (13.33, 6.67) is not the middle of the bounds (50, 50).
  EXPECT_NEAR(c.x, 40.0f / 3.0f, 1e-4f);
  EXPECT_NEAR(c.z, 20.0f / 3.0f, 1e-4f);
  float b[6];
  nav->GetBounds(b);
  EXPECT_EQ(std::vector<float>(b, b + 6), (std::vector<float>{0, 0, 0, 100, 0, 100}));
  float zNear, zFar;
  nav->GetVertexDistanceRange(tPoint(50, 0, 50), zNear, zFar);
  EXPECT_FLOAT_EQ(zNear, 0.1f);
  // From (50, 0, 50) the farthest corner is √5000 ≈ 70.7 away, and the expected far plane is that
  // plus 200. On the floor the near plane is held at 0.1; at height 1000 it is 1000 − 200 = 800.
  EXPECT_NEAR(zFar, std::sqrt(5000.0f) + 200.0f, 1e-3f);
  nav->GetVertexDistanceRange(tPoint(40, 1000, 40), zNear, zFar);
  EXPECT_FLOAT_EQ(zNear, 1000.0f - 200.0f);

  tPoint hit;
  // The ray's direction (0, −5, 0) has length 5, and it must still hit at y = 0 straight below its
  // start.
  EXPECT_TRUE(nav->PickRay(tPoint(30, 100, 30), tPoint(0, -5, 0), hit));
  EXPECT_NEAR(hit.y, 0.0f, 1e-4f);
  EXPECT_NEAR(hit.x, 30.0f, 1e-4f);
  EXPECT_FALSE(nav->PickRay(tPoint(300, 100, 30), tPoint(0, -1, 0), hit));
  // A default-constructed nav mesh has no faces, so a pick must miss.
  EXPECT_FALSE(cl_NavMesh().PickRay(tPoint(30, 100, 30), tPoint(0, -1, 0), hit));
}

TEST(NavMeshQueries, PickScreenTakesTheNearestBoundaryPointInsideTheFloor) {
  auto nav = FloorNavMesh(5, 5);
  base::cl_Camera camera;
  camera.SetViewportRect(0, 0, 1024, 640);
  camera.SetAspect(1024.0f / 640.0f);
  camera.SetPos(base::tVector3<float>(50, 300, 400));  // in front of the floor, above it
  camera.LookAt(base::tVector3<float>(50, 0, 50), base::tVector3<float>(0, 1, 0));
  camera.GetProjectionMatrix();
  // The screen point of the near edge's middle (50, 0, 100).
  const auto screen = camera.World2Screen(tPoint(50, 0, 100));
  tPoint out;
  EXPECT_TRUE(nav->PickScreen(screen.x, screen.y, camera, out));
  EXPECT_NEAR(out.x, 50.0f, 0.5f);
  // The pick lands 5 units in from the near edge at z = 100, not on the edge itself.
  EXPECT_NEAR(out.z, 95.0f, 0.5f);  // 5 units inside
}

}  // namespace
}  // namespace navtest
