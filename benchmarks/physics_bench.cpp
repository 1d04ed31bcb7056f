// A city-sized world: physics steps with trigger bookkeeping, ray casts against raw Bullet, navigation
// queries, crowd updates and navigation-mesh build and bake loading.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "platform/navigation/nav_crowd.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/physics/bullet_memory.h"
#include "platform/physics/physics_world.h"
#include "support/alloc_counter.h"

namespace cm {
namespace {

// Physics and crowd benchmarks advance by the same 0.02 s step. The other constants size one
// generated city: 25 by 20 blocks, 200 walking capsules at eight to a street, 50 trigger zones and
// 150 crowd agents. Physics world and navigation geometry are both made from Ground() and
// Blocks(), so a change to the grid constants moves the figures of nearly every benchmark below.
constexpr float kStep = 0.02f;
constexpr int kBoxesX = 25;
constexpr int kBoxesZ = 20;
constexpr int kCapsules = 200;
constexpr int kCapsulesPerStreet = kCapsules / kBoxesX;
constexpr int kTriggers = 50;
constexpr int kAgents = 150;

// Block centres lie 40 units apart, symmetric about the origin: x runs from -480 to 480 over 25
// columns, z from -380 to 380 over 20 rows.
float BoxCenterX(int i) { return -480.0f + 40.0f * static_cast<float>(i); }
float BoxCenterZ(int j) { return -380.0f + 40.0f * static_cast<float>(j); }
// Streets run along z between the columns of blocks.
float StreetX(int i) { return BoxCenterX(i) + 20.0f; }
// Steps by two block rows, so walkers sharing a street start 80 units apart: k = 0 gives -360, k =
// 1 gives -280, and the eighth, k = 7, gives 200.
float CapsuleStartZ(int k) { return BoxCenterZ(2 * k) + 20.0f; }

struct Block {
  glm::vec3 center;
  glm::vec3 half;
};

// The generator is seeded afresh on each call, so every call in a run returns the same 500 blocks.
// The physics world and the navigation geometry therefore agree, and geometry generated twice
// hashes alike, which the cached bake benchmark needs.
std::vector<Block> Blocks() {
  std::mt19937 random(11);
  // These are half extents. Two neighbours at the widest, 14 each, still leave 12 units between
  // them at the 40-unit spacing, so a street's centre line is never built over.
  std::uniform_real_distribution<float> width(6.0f, 14.0f);
  std::uniform_real_distribution<float> height(3.0f, 30.0f);
  std::vector<Block> blocks;
  for (int i = 0; i < kBoxesX; ++i) {
    for (int j = 0; j < kBoxesZ; ++j) {
      const glm::vec3 half(width(random), height(random), width(random));
      // The centre's height equals the half height, which stands each block on the ground plane at
      // y = 0.
      blocks.push_back({glm::vec3(BoxCenterX(i), half.y, BoxCenterZ(j)), half});
    }
  }
  return blocks;
}

// 1000 x 1000 ground as a 20 x 20 grid of quads, wound to face up.
TriangleMesh Ground() {
  TriangleMesh mesh;
  const int n = 20;
  for (int z = 0; z <= n; ++z) {
    for (int x = 0; x <= n; ++x) {
      mesh.vertices.emplace_back(-500.0f + 50.0f * static_cast<float>(x), 0.0f,
                                 -500.0f + 50.0f * static_cast<float>(z));
    }
  }
  for (int z = 0; z < n; ++z) {
    for (int x = 0; x < n; ++x) {
      // Rows hold n + 1 = 21 vertices, so b is the vertex one row further along z. For z = 1, x =
      // 2: a = 23 and b = 44, giving triangles 23, 44, 45 and 23, 45, 24. The first edge goes
      // along +z and the next turns towards +x, which makes the normal point up.
      const auto a = static_cast<std::uint32_t>(z * (n + 1) + x);
      const std::uint32_t b = a + n + 1;
      mesh.indices.insert(mesh.indices.end(), {a, b, b + 1, a, b + 1, a + 1});
    }
  }
  return mesh;
}

// Holds 751 colliders: the ground, 500 blocks, 50 trigger zones and 200 capsules. The capsules go
// in through addBody, and their ids are kept so that steer can drive them.
struct PhysicsCity {
  PhysicsWorld world;
  std::vector<ColliderId> capsules;
  // Counts calls to steer, not physics steps. The walkers' timing holds only while steer is called
  // exactly once before each step.
  long steps = 0;

  PhysicsCity() {
    ColliderDesc ground;
    ground.shape = Shape::Mesh(std::make_shared<TriangleMesh>(Ground()));
    world.addCollider(ground);
    for (const Block& block : Blocks()) {
      ColliderDesc box;
      box.shape = Shape::Box(block.half);
      box.position = block.center;
      world.addCollider(box);
    }
    for (int t = 0; t < kTriggers; ++t) {
      ColliderDesc zone;
      zone.shape = Shape::Box(glm::vec3(5.0f, 3.0f, 5.0f));
      zone.isTrigger = true;
      // Two zones per street, each 8 units past a walker's start. For t = 30 the street is 5 and
      // the slot 4, so the zone is centred at x = -260, z = -32, while that walker starts at z =
      // -40 and passes into it.
      zone.position = glm::vec3(StreetX(t % kBoxesX), 3.0f, CapsuleStartZ(t / kBoxesX * 4) + 8.0f);
      world.addCollider(zone);
    }
    for (int c = 0; c < kCapsules; ++c) {
      ColliderDesc body;
      body.shape = Shape::Capsule(0.4f, 1.8f);
      // Capsules are dealt out street by street, then slot by slot: c = 53 lands in street 3, slot
      // 2, at x = -340, z = -200.
      body.position = glm::vec3(StreetX(c % kBoxesX), 0.95f, CapsuleStartZ(c / kBoxesX % kCapsulesPerStreet));
      BodyDesc settings;
      // Rotation is frozen so that contacts and friction cannot tip a walker over.
      settings.constraints = FreezeRotation;
      capsules.push_back(world.addBody(body, settings));
    }
  }

  // Walkers go up and down their street for six seconds each way, in and out of the trigger zones.
  void steer() {
    // Calls 0 to 299 drive forwards and 300 to 599 back. At 2 units per second for 300 steps of
    // 0.02 s, that is 12 units each way. A walker that starts 8 units before a zone's centre gets
    // well inside it and out again, so trigger events keep coming.
    const float speed = (steps / 300) % 2 == 0 ? 2.0f : -2.0f;
    for (const ColliderId& id : capsules) {
      // The vertical speed is carried over so that gravity and ground contact still act. Writing
      // zero there would cancel the fall at every step.
      world.setVelocity(id, glm::vec3(0.0f, world.velocity(id).y, speed));
    }
    ++steps;
  }
};

// Repetitions give each figure its spread; the maximum shows the worst repetition.
constexpr int kRepetitions = 10;
// The empty check is needed because max_element returns the end iterator for an empty range, which
// must not be dereferenced.
double Max(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

// Uses a city of its own, since stepping moves the walkers and would disturb the world the ray
// benchmarks share.
void BM_PhysicsStep(benchmark::State& state) {
  PhysicsCity city;
  // 600 steps are one full walk forwards and back, so timing starts at the beginning of a cycle.
  // Events are drained on the way, or the first timed drain would also return those of the
  // warm-up.
  for (int i = 0; i < 600; ++i) {
    city.steer();
    city.world.step(kStep);
    (void)city.world.drainEvents();
  }
  alloc::CountBulletAllocations(true);
  // Read after the warm-up, so that building the city and its first steps stay out of the count.
  // Steering and draining happen inside the loop and do belong to it.
  const long before = alloc::AllocationCount();
  std::size_t events = 0;
  for (auto _ : state) {
    city.steer();
    city.world.step(kStep);
    events += city.world.drainEvents().size();
  }
  const long allocations = alloc::AllocationCount() - before;
  alloc::CountBulletAllocations(false);
  state.counters["allocs_per_step"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["events_per_step"] =
      benchmark::Counter(static_cast<double>(events), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsStep)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(kRepetitions)
    ->ComputeStatistics("max", Max);

// The same world stepped through Bullet alone: the difference to the above is our bookkeeping.
void BM_PhysicsStepBare(benchmark::State& state) {
  PhysicsCity city;
  btDiscreteDynamicsWorld& bullet = city.world.bulletWorld();
  for (int i = 0; i < 600; ++i) {
    city.steer();
    // With zero as the maximum of substeps, Bullet advances by exactly the time passed in, one
    // step per call, without accumulating or interpolating. The warm-up is as long as in
    // BM_PhysicsStep, so both start timing at the same point of the walk.
    bullet.stepSimulation(kStep, 0, kStep);
  }
  for (auto _ : state) {
    city.steer();
    bullet.stepSimulation(kStep, 0, kStep);
  }
}
BENCHMARK(BM_PhysicsStepBare)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(kRepetitions)
    ->ComputeStatistics("max", Max);

// Long rays (2000 units) cross the city from its edge; short ones (10 units, a car's look-ahead) start
// anywhere in town at a random heading.
constexpr float kShortRay = 10.0f;
// A fixed table of 1024 rays, seeded the same for each instance. The layer and raw Bullet
// benchmarks thus cast identical rays for a given length, and their times and hit ratios can be
// compared directly.
struct Rays {
  std::vector<glm::vec3> origins;
  std::vector<glm::vec3> directions;
  float length;
  explicit Rays(float rayLength) : length(rayLength) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> across(-500.0f, 500.0f);
    std::uniform_real_distribution<float> height(0.5f, 20.0f);
    std::uniform_real_distribution<float> heading(0.0f, 6.2831853f);
    for (int i = 0; i < 1024; ++i) {
      // The length alone picks the kind of ray: 10 takes this branch, 2000 the one from the edge.
      if (rayLength < 100.0f) {
        const float angle = heading(random);
        origins.emplace_back(across(random), height(random), across(random));
        // Sine and cosine squared add up to 1 and the dip adds 0.05 squared = 0.0025, so dividing
        // by the root of 1.0025 gives a unit vector.
        directions.push_back(glm::vec3(std::sin(angle), -0.05f, std::cos(angle)) / std::sqrt(1.0025f));
        continue;
      }
      // From the edge of the city across it, some along the streets, most into the blocks.
      const bool alongZ = i % 2 == 0;
      // Starts at -520, 20 units outside the ground's edge at -500.
      const glm::vec3 origin = alongZ ? glm::vec3(across(random), height(random), -520.0f)
                                      : glm::vec3(-520.0f, height(random), across(random));
      glm::vec3 direction = alongZ ? glm::vec3(0.05f, -0.01f, 1.0f) : glm::vec3(1.0f, -0.01f, 0.03f);
      origins.push_back(origin);
      directions.push_back(direction / std::sqrt(glm::dot(direction, direction)));
    }
  }
};

// Built at the first call and kept until exit, because the library may run a benchmark function
// several times while it settles the iteration count. Its users only cast rays, so the capsules
// stay where they were placed.
PhysicsCity& SharedCity() {
  static PhysicsCity city;
  return city;
}

void BM_RayCastLayer(benchmark::State& state) {
  PhysicsCity& city = SharedCity();
  const Rays rays(static_cast<float>(state.range(0)));
  std::size_t i = 0;
  int hits = 0;
  for (auto _ : state) {
    const auto hit = city.world.rayCast(rays.origins[i], rays.directions[i], rays.length);
    hits += hit ? 1 : 0;
    benchmark::DoNotOptimize(hit);
    i = (i + 1) % rays.origins.size();
  }
  state.counters["hit_ratio"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RayCastLayer)
    ->Arg(static_cast<int>(defaultRayLength))
    ->Arg(static_cast<int>(kShortRay))
    ->Unit(benchmark::kNanosecond)
    ->Repetitions(kRepetitions)
    ->ComputeStatistics("max", Max);

void BM_RayCastRawBullet(benchmark::State& state) {
  PhysicsCity& city = SharedCity();
  const btCollisionWorld& bullet = city.world.bulletWorld();
  const Rays rays(static_cast<float>(state.range(0)));
  std::size_t i = 0;
  int hits = 0;
  for (auto _ : state) {
    const glm::vec3 o = rays.origins[i];
    // Bullet takes end points rather than a direction and length. This conversion is timed along
    // with the cast.
    const glm::vec3 e = o + rays.directions[i] * rays.length;
    const btVector3 from(o.x, o.y, o.z);
    const btVector3 to(e.x, e.y, e.z);
    btCollisionWorld::ClosestRayResultCallback callback(from, to);
    bullet.rayTest(from, to, callback);
    hits += callback.hasHit() ? 1 : 0;
    benchmark::DoNotOptimize(callback.m_hitPointWorld);
    i = (i + 1) % rays.origins.size();
  }
  state.counters["hit_ratio"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RayCastRawBullet)
    ->Arg(static_cast<int>(defaultRayLength))
    ->Arg(static_cast<int>(kShortRay))
    ->Unit(benchmark::kNanosecond)
    ->Repetitions(kRepetitions)
    ->ComputeStatistics("max", Max);

void AddBox(NavGeometry& g, glm::vec3 lo, glm::vec3 hi) {
  // Must be read before the corners are added, as the face indices count from this box's first
  // vertex.
  const auto base = static_cast<std::uint32_t>(g.vertices.size());
  for (int i = 0; i < 8; ++i) {
    // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 6 is
    // therefore low x, high y, high z.
    g.vertices.emplace_back((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
  }
  // Each face is listed so that its normal points out of the box. The first is the top, corners 2,
  // 6, 7, 3, wound upwards like the ground. Reordering a row would turn that face round.
  const std::uint32_t faces[][4] = {{2, 6, 7, 3}, {0, 1, 5, 4}, {0, 2, 3, 1},
                                    {4, 5, 7, 6}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : faces) {
    g.indices.insert(g.indices.end(),
                     {base + f[0], base + f[1], base + f[2], base + f[0], base + f[2], base + f[3]});
  }
}

// Merges ground and blocks into one triangle list: 800 triangles of ground and 12 for each of 500
// blocks, 6800 in all.
NavGeometry CityGeometry() {
  const TriangleMesh ground = Ground();
  NavGeometry g;
  g.vertices = ground.vertices;
  g.indices = ground.indices;
  for (const Block& block : Blocks()) AddBox(g, block.center - block.half, block.center + block.half);
  return g;
}

// The first caller pays for the build. The benchmarks call this before their timed loops, so that
// cost stays out of their figures.
const NavMesh& SharedNavMesh() {
  static const std::unique_ptr<NavMesh> mesh = NavMesh::Build(CityGeometry());
  return *mesh;
}

void BM_NavMeshBuild(benchmark::State& state) {
  const NavGeometry geometry = CityGeometry();
  int polygons = 0;
  for (auto _ : state) {
    const auto mesh = NavMesh::Build(geometry);
    polygons = mesh->polygonCount();
  }
  state.counters["polygons"] = polygons;
  state.counters["triangles_in"] = static_cast<double>(geometry.indices.size() / 3);
}
BENCHMARK(BM_NavMeshBuild)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_NavMeshLoadBake(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = SharedNavMesh().serialize();
  for (auto _ : state) {
    auto mesh = NavMesh::Load(bytes);
    benchmark::DoNotOptimize(mesh);
  }
  state.counters["bake_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_NavMeshLoadBake)->Unit(benchmark::kMillisecond);

// What a scene switch pays: hash the geometry, read the bake from the cache directory, load it.
void BM_NavMeshLoadOrBuildCached(benchmark::State& state) {
  const NavGeometry geometry = CityGeometry();
  const auto dir = std::filesystem::temp_directory_path() / "cm-bench-nav-cache";
  // Clears whatever an earlier run left behind, so the bake read below is the one written here.
  // The stream is closed at the end of its block, which flushes the file before the loop opens it.
  std::filesystem::remove_all(dir);
  {
    // The shared mesh was built from this geometry with default settings, so it is this bake.
    const std::vector<std::uint8_t> bytes = SharedNavMesh().serialize();
    std::filesystem::create_directories(dir);
    std::ofstream out(NavMesh::BakePath(dir, NavMesh::GeometryHash(geometry, NavMeshSettings{})),
                      std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A single miss holds this at false for the rest of the run, so from_cache = 0 marks a row whose
  // time includes at least one build.
  bool allCached = true;
  for (auto _ : state) {
    bool fromCache = false;
    auto mesh = NavMesh::LoadOrBuild(geometry, NavMeshSettings{}, dir, &fromCache);
    allCached = allCached && fromCache;
    benchmark::DoNotOptimize(mesh);
  }
  state.counters["from_cache"] = allCached ? 1 : 0;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_NavMeshLoadOrBuildCached)->Unit(benchmark::kMillisecond);

// Pedestrian-style query: a random city point, searched within a hundredth of the mesh's diagonal.
void BM_NavNearestPoint(benchmark::State& state) {
  const NavMesh& mesh = SharedNavMesh();
  const NavMesh::Triangulation t = mesh.triangulation();
  // The bounds start inside out, so the first vertex replaces both corners.
  glm::vec3 lo(1e9f);
  glm::vec3 hi(-1e9f);
  for (const glm::vec3& v : t.vertices) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  // For bounds of 1000 by 60 by 1000 the diagonal is about 1415, giving a search distance of about
  // 14.
  const float search = std::sqrt(glm::dot(hi - lo, hi - lo)) / 100.0f;
  std::mt19937 random(3);
  std::vector<glm::vec3> points;
  for (int i = 0; i < 1024; ++i) {
    // Heights are drawn from the whole vertical range too, so a point may lie too far from the
    // mesh to be found; found_ratio shows how many succeed.
    points.emplace_back(std::uniform_real_distribution<float>(lo.x, hi.x)(random),
                        std::uniform_real_distribution<float>(lo.y, hi.y)(random),
                        std::uniform_real_distribution<float>(lo.z, hi.z)(random));
  }
  std::size_t i = 0;
  int found = 0;
  for (auto _ : state) {
    const auto hit = mesh.nearestPoint(points[i], search, 1u);
    found += hit ? 1 : 0;
    benchmark::DoNotOptimize(hit);
    i = (i + 1) % points.size();
  }
  state.counters["found_ratio"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NavNearestPoint)->Unit(benchmark::kNanosecond);

void BM_CrowdUpdate150(benchmark::State& state) {
  const NavMesh& mesh = SharedNavMesh();
  NavCrowd crowd(mesh, kAgents);
  std::mt19937 random(9);
  std::uniform_int_distribution<int> street(0, kBoxesX - 1);
  std::uniform_real_distribution<float> along(-380.0f, 380.0f);
  auto somewhere = [&] { return glm::vec3(StreetX(street(random)), 0.0f, along(random)); };
  std::vector<AgentId> agents;
  for (int a = 0; a < kAgents; ++a) {
    AgentSettings settings;
    settings.speed = 1.5f;
    const AgentId id = crowd.add(somewhere(), settings);
    // Targets a few blocks away, so searches stay within what pedestrians ask for.
    crowd.setDestination(id, crowd.position(id) + glm::vec3(0.0f, 0.0f, 60.0f));
    agents.push_back(id);
  }
  // Two simulated seconds let the first path requests and the speeding up pass before counting
  // begins.
  for (int i = 0; i < 100; ++i) crowd.update(kStep);
  alloc::CountDetourAllocations(true);
  const long before = alloc::AllocationCount();
  for (auto _ : state) {
    crowd.update(kStep);
    for (const AgentId& id : agents) {
      // The dot product is a squared speed, so 0.01 means slower than 0.1 units per second against
      // a set speed of 1.5: the agent has arrived or is stuck. One still waiting for its path may
      // also want no speed, and without the pathPending test it would be sent elsewhere before it
      // set off.
      if (!crowd.pathPending(id) && glm::dot(crowd.desiredVelocity(id), crowd.desiredVelocity(id)) < 0.01f) {
        crowd.setDestination(id, somewhere());
      }
    }
  }
  const long allocations = alloc::AllocationCount() - before;
  alloc::CountDetourAllocations(false);
  state.counters["allocs_per_update"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  // Checks the workload: a figure below 150 means some agents had left the mesh by the end.
  int onMesh = 0;
  for (const AgentId& id : agents) onMesh += crowd.isOnNavMesh(id) ? 1 : 0;
  state.counters["agents_on_mesh"] = onMesh;
}
BENCHMARK(BM_CrowdUpdate150)->Unit(benchmark::kMicrosecond);

// Bullet's blocks of the sizes a collider joining the world asks for (broadphase proxy and tree node,
// shape, body), taken and given back in bursts as a fight's shots come and go: through the recycler
// (one lock per call), and through Bullet's own allocator on malloc, the floor.
void BulletBlocks(benchmark::State& state, bool recycled) {
  if (!recycled)
    btAlignedAllocSetCustom([](std::size_t size) { return std::malloc(size); },
                            [](void* block) { std::free(block); });
  constexpr std::size_t sizes[] = {48, 96, 176, 720};
  constexpr int burst = 32;
  void* blocks[burst];
  for (auto _ : state) {
    // Each burst holds eight blocks of each of the four sizes, all live at once, and gives them
    // back in reverse order.
    for (int i = 0; i < burst; ++i) blocks[i] = btAlignedAlloc(sizes[i % 4], 16);
    benchmark::DoNotOptimize(blocks);
    for (int i = burst - 1; i >= 0; --i) btAlignedFree(blocks[i]);
  }
  // Runs in both cases, after each burst has been returned in full. A block has to go back to the
  // allocator it came from, so the switch must not happen while blocks of the loop are live, and
  // malloc must not stay installed for the Bullet objects freed later.
  bullet_memory::Install();
  // One item is a block taken and given back, so an iteration counts as 32.
  state.SetItemsProcessed(state.iterations() * burst);
}
void BM_BulletBlocksRecycled(benchmark::State& state) { BulletBlocks(state, true); }
void BM_BulletBlocksMalloc(benchmark::State& state) { BulletBlocks(state, false); }
void BulletBlocksSettings(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kNanosecond)->ComputeStatistics("max", [](const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
  });
}
BENCHMARK(BM_BulletBlocksRecycled)->Apply(BulletBlocksSettings);
BENCHMARK(BM_BulletBlocksMalloc)->Apply(BulletBlocksSettings);

}  // namespace
}  // namespace cm
