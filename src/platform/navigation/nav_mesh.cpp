// Tiled Recast build, a checked bake format and the Detour queries the game asks for.
#include "platform/navigation/nav_mesh.h"

#include <unistd.h>

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include <fmt/format.h>
#include <glm/common.hpp>

#include "platform/core/stable_hash.h"

namespace cm {
namespace {

// Written first by serialize and compared by both Load and ReadBakeHash, so a file of another kind
// is turned away by its first four bytes.
constexpr std::uint32_t bakeMagic = 0x564e4d43;  // "CMNV"
// Change this whenever the byte layout or the build steps change. It is checked on load and also
// feeds GeometryHash, so a new version looks under new file names and older bakes are simply not
// found.
constexpr std::uint32_t bakeVersion = 1;
// 268435456 bytes. LoadFile compares the file's size with it before allocating the buffer, and
// Load applies it again to bytes that come from elsewhere.
constexpr std::size_t maxBakeBytes = 256u << 20;
// Caps the tile grid in Build and the tile slots a bake may declare in Load.
constexpr int maxTileCount = 1 << 16;
// Leaves 10 bits for the salt, the least Detour accepts with 32-bit references. Every bit spent on
// tiles is one fewer for polygons: 16 tiles take 4 bits and leave 18, which is 262144 polygons per
// tile.
constexpr int refBits = 22;  // tile and polygon bits of a 32-bit reference; the rest is the salt
// The size of the query's search node pool. A search that uses it up ends with a partial path
// rather than an error.
constexpr int maxQueryNodes = 4096;
// Bounds both the polygon corridor and the corner list in findPath, which keeps them in arrays on
// the stack.
constexpr int maxPathPolys = 512;

// Reports bad caller input as invalid_argument; failures inside Recast or Detour are thrown as
// runtime_error instead, so a caller can tell the two apart.
void Require(bool ok, const std::string& what) {
  if (!ok) throw std::invalid_argument("navigation mesh: " + what);
}

bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The smallest number of bits that can index count items: 1 gives 0, 5 gives 3 and 64 gives 6.
// Build rounds the tile count up to a power of two with it, and Load uses it to measure what a
// bake's limits need.
int BitsFor(int count) {
  int bits = 0;
  while ((1 << bits) < count) ++bits;
  return bits;
}

// serialize appends this over all the bytes before it, and Load recomputes it over the same range,
// so the two must agree on what is covered.
std::uint64_t Checksum(std::span<const std::uint8_t> bytes) { return StableHash().bytes(bytes).value(); }

// Recast's scratch structures, freed however the tile build ends.
struct TileScratch {
  rcHeightfield* heightfield = rcAllocHeightfield();
  rcCompactHeightfield* compact = rcAllocCompactHeightfield();
  rcContourSet* contours = rcAllocContourSet();
  rcPolyMesh* polygons = rcAllocPolyMesh();
  rcPolyMeshDetail* detail = rcAllocPolyMeshDetail();
  TileScratch() = default;
  // A copy would hold the same raw pointers and free them a second time.
  TileScratch(const TileScratch&) = delete;
  TileScratch& operator=(const TileScratch&) = delete;
  ~TileScratch() {
    rcFreeHeightField(heightfield);
    rcFreeCompactHeightfield(compact);
    rcFreeContourSet(contours);
    rcFreePolyMesh(polygons);
    rcFreePolyMeshDetail(detail);
  }
};

// Plain carrier with no destructor: the bytes come from Detour's allocator and belong to whoever
// holds them until addTile takes them over. Null data marks an empty tile.
struct TileData {
  unsigned char* data = nullptr;
  int size = 0;
};

// Builds one tile; an empty result means nothing walkable lies in it.
TileData BuildTile(rcContext& context, const rcConfig& base, const NavMeshSettings& settings, int tx, int tz,
                   const float* origin, const std::vector<float>& vertices, const std::vector<int>& triangles,
                   const std::vector<unsigned char>& areas) {
  // The box is the tile's own square widened by the border on each side. With 64 cells of 0.25
  // units and a border of 5, a tile spans 16 units and the border 1.25, so tile 1 runs from 14.75
  // to 33.25 past the origin: 18.5 units, or the 74 cells of config.width.
  rcConfig config = base;
  const float tileWorld = static_cast<float>(config.tileSize) * config.cs;
  const float border = static_cast<float>(config.borderSize) * config.cs;
  config.bmin[0] = origin[0] + static_cast<float>(tx) * tileWorld - border;
  config.bmin[1] = origin[1];
  config.bmin[2] = origin[2] + static_cast<float>(tz) * tileWorld - border;
  config.bmax[0] = origin[0] + static_cast<float>(tx + 1) * tileWorld + border;
  // Already raised by the agent's height in Build, while the floor of the box is the geometry's
  // lowest point.
  config.bmax[1] = base.bmax[1];
  config.bmax[2] = origin[2] + static_cast<float>(tz + 1) * tileWorld + border;

  // Has to stay alive until dtCreateNavMeshData returns, as the parameters below point into its
  // polygon and detail meshes.
  TileScratch s;
  const int vertexCount = static_cast<int>(vertices.size() / 3);
  const int triangleCount = static_cast<int>(triangles.size() / 3);
  // Every tile is given the whole triangle list; Recast clips it to the tile's box. Build time
  // therefore grows with tiles times triangles.
  if (!rcCreateHeightfield(&context, *s.heightfield, config.width, config.height, config.bmin, config.bmax,
                           config.cs, config.ch) ||
      !rcRasterizeTriangles(&context, vertices.data(), vertexCount, triangles.data(), areas.data(),
                            triangleCount, *s.heightfield, config.walkableClimb)) {
    throw std::runtime_error("navigation mesh: rasterising a tile failed");
  }
  // The three filters only change which spans count as walkable, so they must run before the
  // compact heightfield, which keeps walkable spans alone. The low-hanging pass goes first so that
  // obstacles no higher than a climb are walkable before ledges and headroom are judged.
  rcFilterLowHangingWalkableObstacles(&context, config.walkableClimb, *s.heightfield);
  rcFilterLedgeSpans(&context, config.walkableHeight, config.walkableClimb, *s.heightfield);
  rcFilterWalkableLowHeightSpans(&context, config.walkableHeight, *s.heightfield);
  // Each step reads what the one before left in the compact field, and the chain stops at the
  // first failure. Erosion pulls the walkable area in by the agent's radius, so a path may run
  // along a polygon's edge without the agent's body entering a wall.
  if (!rcBuildCompactHeightfield(&context, config.walkableHeight, config.walkableClimb, *s.heightfield,
                                 *s.compact) ||
      !rcErodeWalkableArea(&context, config.walkableRadius, *s.compact) ||
      !rcBuildDistanceField(&context, *s.compact) ||
      !rcBuildRegions(&context, *s.compact, config.borderSize, config.minRegionArea,
                      config.mergeRegionArea) ||
      !rcBuildContours(&context, *s.compact, config.maxSimplificationError, config.maxEdgeLen, *s.contours)) {
    throw std::runtime_error("navigation mesh: building a tile's regions failed");
  }
  // No contours means nothing walkable survived in this tile, which is an ordinary result and not
  // an error; Build skips it.
  if (s.contours->nconts == 0) return {};
  if (!rcBuildPolyMesh(&context, *s.contours, config.maxVertsPerPoly, *s.polygons) ||
      !rcBuildPolyMeshDetail(&context, *s.polygons, *s.compact, config.detailSampleDist,
                             config.detailSampleMaxError, *s.detail)) {
    throw std::runtime_error("navigation mesh: building a tile's polygons failed");
  }
  rcPolyMesh& mesh = *s.polygons;
  if (mesh.npolys == 0) return {};
  // Polygons store vertex indices in 16 bits, and 0xffff is Recast's mark for an unused corner, so
  // it cannot also be a vertex.
  if (mesh.nverts >= 0xffff) throw std::runtime_error("navigation mesh: a tile has too many vertices");

  // Recast reserves area 0 for "not walkable", so areas were shifted up by one for the build.
  std::vector<unsigned short> flags(static_cast<std::size_t>(mesh.npolys));
  for (int i = 0; i < mesh.npolys; ++i) {
    // Undoes the shift and derives the filter flag from the result: a stored 3 becomes area 2 with
    // flag 4, the bit that FilterFor tests for area 2. The clamp keeps the shift within the known
    // areas.
    const int area = std::clamp(static_cast<int>(mesh.areas[i]) - 1, 0, navAreaCount - 1);
    mesh.areas[i] = static_cast<unsigned char>(area);
    flags[static_cast<std::size_t>(i)] = static_cast<unsigned short>(1u << area);
  }

  // Only borrows pointers; dtCreateNavMeshData copies everything into one new block, which
  // outlives the scratch structures and flags.
  dtNavMeshCreateParams params{};
  params.verts = mesh.verts;
  params.vertCount = mesh.nverts;
  params.polys = mesh.polys;
  params.polyAreas = mesh.areas;
  params.polyFlags = flags.data();
  params.polyCount = mesh.npolys;
  params.nvp = mesh.nvp;
  params.detailMeshes = s.detail->meshes;
  params.detailVerts = s.detail->verts;
  params.detailVertsCount = s.detail->nverts;
  params.detailTris = s.detail->tris;
  params.detailTriCount = s.detail->ntris;
  // These three are in world units, unlike the config fields of the same names, which count cells.
  params.walkableHeight = settings.agentHeight;
  params.walkableRadius = settings.agentRadius;
  params.walkableClimb = settings.agentMaxClimb;
  params.tileX = tx;
  // Detour calls the second grid axis y, though it runs along world z.
  params.tileY = tz;
  params.tileLayer = 0;
  rcVcopy(params.bmin, mesh.bmin);
  rcVcopy(params.bmax, mesh.bmax);
  params.cs = config.cs;
  params.ch = config.ch;
  // Gives the tile a bounding-volume tree, which nearest-polygon lookups use to avoid testing
  // every polygon.
  params.buildBvTree = true;
  TileData tile;
  if (!dtCreateNavMeshData(&params, &tile.data, &tile.size)) {
    throw std::runtime_error("navigation mesh: packing a tile failed");
  }
  return tile;
}

// Rounds up to a multiple of four, as Detour does for each section of a tile: 12 stays 12 and 13
// becomes 16. The size check and the section offsets below both depend on matching that layout.
int Align4(long long size) { return static_cast<int>((size + 3) & ~3LL); }

// Detour trusts tile data completely, so a bake is checked down to its indices before it is handed over.
bool TileIsConsistent(const unsigned char* data, std::size_t size, int maxPolys) {
  // The size is tested before the header is copied out, and the header is judged before its counts
  // are used to find the other sections.
  if (size < sizeof(dtMeshHeader)) return false;
  dtMeshHeader header;
  std::memcpy(&header, data, sizeof header);
  if (header.magic != DT_NAVMESH_MAGIC || header.version != DT_NAVMESH_VERSION) return false;
  const int counts[] = {header.polyCount,       header.vertCount,       header.maxLinkCount,
                        header.detailMeshCount, header.detailVertCount, header.detailTriCount,
                        header.bvNodeCount,     header.offMeshConCount};
  // Besides refusing negative counts, the limit of 4194304 keeps each section's byte size within
  // the int that Align4 returns.
  for (int c : counts) {
    if (c < 0 || c > (1 << 22)) return false;
  }
  // Build makes no off-mesh connections and gives each polygon one detail mesh, so other values
  // cannot come from serialize. The size sum below also leaves out the off-mesh section because of
  // this.
  if (header.polyCount > maxPolys || header.offMeshConCount != 0 || header.offMeshBase != header.polyCount ||
      header.detailMeshCount != header.polyCount) {
    return false;
  }
  // Adds up the sections in the order Detour stores them: header, vertices of three floats,
  // polygons, links, detail meshes, detail vertices, four-byte detail triangles and tree nodes.
  // Only an exact match passes, which makes the pointers computed next stay inside the data.
  const long long expected = Align4(sizeof(dtMeshHeader)) + Align4(12LL * header.vertCount) +
                             Align4(static_cast<long long>(sizeof(dtPoly)) * header.polyCount) +
                             Align4(static_cast<long long>(sizeof(dtLink)) * header.maxLinkCount) +
                             Align4(static_cast<long long>(sizeof(dtPolyDetail)) * header.detailMeshCount) +
                             Align4(12LL * header.detailVertCount) + Align4(4LL * header.detailTriCount) +
                             Align4(static_cast<long long>(sizeof(dtBVNode)) * header.bvNodeCount);
  if (static_cast<long long>(size) != expected) return false;

  // Steps over the sections in that same order; a changed order here would read one section as
  // another.
  const unsigned char* p = data + Align4(sizeof(dtMeshHeader)) + Align4(12LL * header.vertCount);
  const auto* polys = reinterpret_cast<const dtPoly*>(p);
  p += Align4(static_cast<long long>(sizeof(dtPoly)) * header.polyCount);
  p += Align4(static_cast<long long>(sizeof(dtLink)) * header.maxLinkCount);
  const auto* details = reinterpret_cast<const dtPolyDetail*>(p);
  p += Align4(static_cast<long long>(sizeof(dtPolyDetail)) * header.detailMeshCount);
  p += Align4(12LL * header.detailVertCount);
  const unsigned char* detailTris = p;
  p += Align4(4LL * header.detailTriCount);
  const auto* nodes = reinterpret_cast<const dtBVNode*>(p);

  for (int i = 0; i < header.polyCount; ++i) {
    const dtPoly& poly = polys[i];
    if (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON) return false;
    if (poly.getType() != DT_POLYTYPE_GROUND) return false;
    for (int j = 0; j < poly.vertCount; ++j) {
      if (poly.verts[j] >= header.vertCount) return false;
      // Zero means no neighbour, otherwise the value is the polygon's index plus one, so 5 names
      // polygon 4 and polyCount itself is still valid. Edges with DT_EXT_LINK set lead to another
      // tile and hold no local index.
      const unsigned short neighbour = poly.neis[j];
      if (!(neighbour & DT_EXT_LINK) && neighbour != 0 && neighbour > header.polyCount) return false;
    }
    const dtPolyDetail& d = details[i];
    // Widened to 64 bits so that a huge base cannot wrap round and pass.
    if (static_cast<long long>(d.vertBase) + d.vertCount > header.detailVertCount ||
        static_cast<long long>(d.triBase) + d.triCount > header.detailTriCount) {
      return false;
    }
    for (unsigned t = 0; t < d.triCount; ++t) {
      for (int k = 0; k < 3; ++k) {
        // Each detail triangle has three corner bytes and a flag byte, hence the stride of 4. A
        // corner below poly.vertCount is one of the polygon's own vertices, and higher ones count
        // on into its detail vertices.
        if (detailTris[(d.triBase + t) * 4 + static_cast<unsigned>(k)] >= poly.vertCount + d.vertCount) {
          return false;
        }
      }
    }
  }
  for (int i = 0; i < header.bvNodeCount; ++i) {
    const int index = nodes[i].i;
    // A node at or above zero is a leaf naming a polygon; a negative one says how many nodes to
    // skip when its box is missed. With 10 nodes, node 4 may skip at most 6, which lands just past
    // the end.
    if (index >= 0 ? index >= header.polyCount : -index > header.bvNodeCount - i) return false;
  }
  return true;
}

// Appends values as raw memory in the machine's own byte order and without padding between them.
// Reader must fetch the same types in the same order.
class Writer {
 public:
  template <class T>
  void put(const T& v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    bytes.insert(bytes.end(), p, p + sizeof v);
  }
  std::vector<std::uint8_t> bytes;
};

// Walks a byte span without owning it. A failed read leaves the position where it was, and since
// the position never passes the end, the subtraction in the checks cannot wrap.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
  template <class T>
  bool get(T& v) {
    if (data_.size() - at_ < sizeof v) return false;
    // Copied rather than cast, as a value may begin at any byte offset.
    std::memcpy(&v, data_.data() + at_, sizeof v);
    at_ += sizeof v;
    return true;
  }
  // Hands out a pointer into the span itself, valid only while the caller's bytes are.
  bool take(std::size_t size, const std::uint8_t*& out) {
    if (data_.size() - at_ < size) return false;
    out = data_.data() + at_;
    at_ += size;
    return true;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t at_ = 0;
};

}  // namespace

void NavMesh::MeshDeleter::operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }
void NavMesh::QueryDeleter::operator()(dtNavMeshQuery* query) const { dtFreeNavMeshQuery(query); }

NavMesh::NavMesh() : mesh_(dtAllocNavMesh()), query_(dtAllocNavMeshQuery()) {
  if (!mesh_ || !query_) throw std::bad_alloc();
}

NavMesh::~NavMesh() = default;

// Needs mesh_ to be initialised already, so Build and Load call it right after mesh_->init. Tiles
// may be added later, because the query keeps a pointer to the mesh and not a copy.
void NavMesh::initQuery() {
  if (dtStatusFailed(query_->init(mesh_.get(), maxQueryNodes))) {
    throw std::runtime_error("navigation mesh: query set-up failed");
  }
}

std::uint64_t NavMesh::GeometryHash(const NavGeometry& geometry, const NavMeshSettings& s) {
  // Fixed widths and byte order, so a 32-bit or big-endian build finds the bake a 64-bit one made.
  StableHash h;
  // Each array's length goes in before its contents, so a value moving from the end of one array
  // to the start of the next still changes the hash. A new field in the settings must be hashed
  // here too, or LoadOrBuild would return a bake made with another value.
  h.u32(bakeVersion);
  h.u64(std::uint64_t{geometry.vertices.size()});
  for (const glm::vec3& v : geometry.vertices) h.f32(v.x).f32(v.y).f32(v.z);
  h.u64(std::uint64_t{geometry.indices.size()});
  for (std::uint32_t index : geometry.indices) h.u32(index);
  h.u64(std::uint64_t{geometry.areas.size()});
  h.bytes(geometry.areas);
  for (float f : {s.cellSize, s.cellHeight, s.agentHeight, s.agentRadius, s.agentMaxClimb, s.agentMaxSlope,
                  s.minRegionArea, s.mergeRegionArea, s.maxEdgeLength, s.maxSimplificationError,
                  s.detailSampleDistance, s.detailSampleMaxError}) {
    h.f32(f);
  }
  h.i32(s.tileSize);
  return h.value();
}

// Checks all input first, then lays a tile grid over the geometry, translates the settings into
// cells and builds the tiles one by one. Bad input throws invalid_argument and a failed step
// throws runtime_error; a partly built mesh is never returned.
std::unique_ptr<NavMesh> NavMesh::Build(const NavGeometry& geometry, const NavMeshSettings& s) {
  Require(geometry.indices.size() % 3 == 0, "indices must come in threes");
  const std::size_t triangleCount = geometry.indices.size() / 3;
  Require(geometry.areas.empty() || geometry.areas.size() == triangleCount, "one area per triangle");
  // Keeps both counts within the int that Recast takes.
  Require(geometry.vertices.size() < (1u << 30) && triangleCount < (1u << 30), "geometry too large");
  for (std::uint32_t index : geometry.indices)
    Require(index < geometry.vertices.size(), "index out of range");
  for (const glm::vec3& v : geometry.vertices) Require(Finite(v), "vertex is not finite");
  for (std::uint8_t area : geometry.areas) Require(area < navAreaCount, "area out of range");
  // Bounds the settings before they are divided and cast to int below; the finite test also turns
  // away NaN.
  auto inRange = [](float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; };
  Require(inRange(s.cellSize, 0.01f, 10.0f) && inRange(s.cellHeight, 0.01f, 10.0f), "cell size out of range");
  Require(inRange(s.agentHeight, 0.01f, 1e3f) && inRange(s.agentRadius, 0.0f, 1e3f) &&
              inRange(s.agentMaxClimb, 0.0f, 1e3f) && inRange(s.agentMaxSlope, 0.0f, 90.0f),
          "agent settings out of range");
  Require(inRange(s.minRegionArea, 0.0f, 1e6f) && inRange(s.mergeRegionArea, 0.0f, 1e6f) &&
              inRange(s.maxEdgeLength, 0.0f, 1e4f) && inRange(s.maxSimplificationError, 0.0f, 100.0f) &&
              inRange(s.detailSampleDistance, 0.0f, 1e3f) && inRange(s.detailSampleMaxError, 0.0f, 1e3f),
          "region settings out of range");
  Require(s.tileSize >= 16 && s.tileSize <= 1024, "tile size out of range");

  auto nav = std::unique_ptr<NavMesh>(new NavMesh());
  nav->hash_ = GeometryHash(geometry, s);

  std::vector<float> vertices;
  vertices.reserve(geometry.vertices.size() * 3);
  for (const glm::vec3& v : geometry.vertices) vertices.insert(vertices.end(), {v.x, v.y, v.z});
  std::vector<int> triangles(geometry.indices.begin(), geometry.indices.end());
  const int vertexCount = static_cast<int>(geometry.vertices.size());
  const int trianglesInt = static_cast<int>(triangleCount);

  float bmin[3] = {0, 0, 0};
  float bmax[3] = {0, 0, 0};
  if (vertexCount > 0) rcCalcBounds(vertices.data(), vertexCount, bmin, bmax);
  int gridWidth = 0;
  int gridHeight = 0;
  rcCalcGridSize(bmin, bmax, s.cellSize, &gridWidth, &gridHeight);
  // Rounds up so that a partly filled last tile is still built: 130 cells in tiles of 64 give (130
  // + 63) / 64 = 3.
  const int tilesX = triangleCount == 0 ? 0 : (gridWidth + s.tileSize - 1) / s.tileSize;
  const int tilesZ = triangleCount == 0 ? 0 : (gridHeight + s.tileSize - 1) / s.tileSize;
  // Multiplied as 64-bit so the test itself cannot overflow; after it the product fits an int. The
  // polygon bits are the tighter limit: at least 8 of the 22 must remain, which allows 16384
  // tiles.
  Require(static_cast<long long>(tilesX) * tilesZ <= maxTileCount, "too many tiles; raise the tile size");
  const int tileBits = BitsFor(std::max(1, tilesX * tilesZ));
  const int polyBits = refBits - tileBits;
  Require(polyBits >= 8, "too many tiles; raise the tile size");

  dtNavMeshParams params{};
  rcVcopy(params.orig, bmin);
  params.tileWidth = static_cast<float>(s.tileSize) * s.cellSize;
  params.tileHeight = params.tileWidth;
  params.maxTiles = 1 << tileBits;
  params.maxPolys = 1 << polyBits;
  if (dtStatusFailed(nav->mesh_->init(&params))) throw std::runtime_error("navigation mesh: set-up failed");
  nav->initQuery();
  // Empty geometry gives a usable mesh without tiles or bounds, on which searches find nothing.
  if (triangleCount == 0) return nav;

  // Area ids shift up by one for Recast, where 0 means "not walkable"; steep triangles become 0.
  std::vector<unsigned char> areas(triangleCount, 0);
  rcContext context(false);
  // Marks only triangles gentle enough to walk and leaves the rest at the 0 they were filled with.
  // The loop below must therefore keep zeros and replace just the marked ones.
  rcMarkWalkableTriangles(&context, s.agentMaxSlope, vertices.data(), vertexCount, triangles.data(),
                          trianglesInt, areas.data());
  for (std::size_t i = 0; i < triangleCount; ++i) {
    const std::uint8_t area = geometry.areas.empty() ? 0 : geometry.areas[i];
    if (areas[i] != RC_NULL_AREA) areas[i] = area == notWalkableArea ? RC_NULL_AREA : area + 1;
  }

  rcConfig config{};
  config.cs = s.cellSize;
  config.ch = s.cellHeight;
  config.walkableSlopeAngle = s.agentMaxSlope;
  // Rounding goes against the agent: height and radius up, climb down. With 0.5 unit cells, a
  // height of 1.9 becomes 4 cells, a climb of 0.9 becomes 1 and a radius of 0.6 becomes 2, so the
  // mesh does not promise room that is lacking.
  config.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
  config.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
  config.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
  config.maxEdgeLen = static_cast<int>(s.maxEdgeLength / s.cellSize);
  config.maxSimplificationError = s.maxSimplificationError;
  // Areas are divided by a cell's area, not its side: 2 square units with 0.5 unit cells are 8
  // cells.
  config.minRegionArea = static_cast<int>(s.minRegionArea / (s.cellSize * s.cellSize));
  config.mergeRegionArea = static_cast<int>(s.mergeRegionArea / (s.cellSize * s.cellSize));
  config.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  config.tileSize = s.tileSize;
  // The margin lets erosion and region building see the geometry just across the tile's edge, so
  // neighbouring tiles meet without a gap. It has to exceed the radius, since erosion eats that
  // far inwards.
  config.borderSize = config.walkableRadius + 3;
  config.width = config.tileSize + config.borderSize * 2;
  config.height = config.width;
  // The setting counts cells, so 6 with 0.25 unit cells samples every 1.5 units. Below 0.9 it
  // becomes 0, which turns the extra height samples off.
  config.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.0f : s.cellSize * s.detailSampleDistance;
  config.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
  rcVcopy(config.bmin, bmin);
  rcVcopy(config.bmax, bmax);
  config.bmax[1] += s.agentHeight;  // room above the highest walkable surface

  for (int tz = 0; tz < tilesZ; ++tz) {
    for (int tx = 0; tx < tilesX; ++tx) {
      TileData tile = BuildTile(context, config, s, tx, tz, bmin, vertices, triangles, areas);
      if (!tile.data) continue;
      // With DT_TILE_FREE_DATA the mesh frees the block itself once addTile succeeds. On failure
      // it is still ours, hence the dtFree.
      if (dtStatusFailed(nav->mesh_->addTile(tile.data, tile.size, DT_TILE_FREE_DATA, 0, nullptr))) {
        dtFree(tile.data);
        throw std::runtime_error("navigation mesh: adding a tile failed");
      }
    }
  }
  // Must follow the last addTile, as it reads the bounds from the tiles present.
  nav->measure();
  return nav;
}

int NavMesh::tileCount() const {
  // Taken as const because Detour offers only the const getTile publicly. Slots run up to the
  // rounded-up maximum, and one without a header is unused.
  const dtNavMesh& mesh = *mesh_;
  int count = 0;
  for (int i = 0; i < mesh.getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh.getTile(i);
    if (tile && tile->header) ++count;
  }
  return count;
}

int NavMesh::polygonCount() const {
  const dtNavMesh& mesh = *mesh_;
  int count = 0;
  for (int i = 0; i < mesh.getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh.getTile(i);
    if (tile && tile->header) count += tile->header->polyCount;
  }
  return count;
}

// Writes the magic, version and hash, then the grid parameters, the tile count, each tile as its
// size and bytes, and a checksum at the end. Load reads the fields in this order, and ReadBakeHash
// relies on the first three.
std::vector<std::uint8_t> NavMesh::serialize() const {
  const dtNavMesh& mesh = *mesh_;
  const dtNavMeshParams* params = mesh.getParams();
  Writer w;
  w.put(bakeMagic);
  w.put(bakeVersion);
  w.put(hash_);
  for (float f : params->orig) w.put(f);
  w.put(params->tileWidth);
  w.put(params->tileHeight);
  w.put(static_cast<std::int32_t>(params->maxTiles));
  w.put(static_cast<std::int32_t>(params->maxPolys));
  w.put(static_cast<std::int32_t>(tileCount()));
  for (int i = 0; i < mesh.getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh.getTile(i);
    // The same test as in tileCount, so the count written above equals the tiles that follow.
    if (!tile || !tile->header) continue;
    w.put(static_cast<std::int32_t>(tile->dataSize));
    w.bytes.insert(w.bytes.end(), tile->data, tile->data + tile->dataSize);
  }
  // The argument is computed before put appends it, so the checksum covers everything except
  // itself.
  w.put(Checksum(w.bytes));
  // A member is not moved out by a plain return; without the move the whole bake would be copied.
  return std::move(w.bytes);
}

// Returns null for content it does not accept, so the caller can build afresh; only failed
// allocation of the Detour objects or query set-up throws. The checksum is compared first, then
// the header fields, then each tile before Detour sees it.
std::unique_ptr<NavMesh> NavMesh::Load(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < sizeof(std::uint64_t) || bytes.size() > maxBakeBytes) return nullptr;
  const std::span<const std::uint8_t> body = bytes.first(bytes.size() - sizeof(std::uint64_t));
  std::uint64_t checksum = 0;
  std::memcpy(&checksum, bytes.data() + body.size(), sizeof checksum);
  if (checksum != Checksum(body)) return nullptr;

  Reader r(body);
  std::uint32_t magic = 0;
  std::uint32_t version = 0;
  std::uint64_t hash = 0;
  dtNavMeshParams params{};
  std::int32_t maxTiles = 0;
  std::int32_t maxPolys = 0;
  std::int32_t tiles = 0;
  if (!r.get(magic) || !r.get(version) || !r.get(hash) || magic != bakeMagic || version != bakeVersion) {
    return nullptr;
  }
  for (float& f : params.orig) {
    if (!r.get(f)) return nullptr;
  }
  if (!r.get(params.tileWidth) || !r.get(params.tileHeight) || !r.get(maxTiles) || !r.get(maxPolys) ||
      !r.get(tiles)) {
    return nullptr;
  }
  // Written as a negated comparison so that NaN would fail too. The bit sum repeats the limit
  // Build works under, as tile and polygon numbers must share the 22 bits.
  if (!std::isfinite(params.tileWidth) || !(params.tileWidth > 0.0f) || !std::isfinite(params.tileHeight) ||
      !(params.tileHeight > 0.0f) || !Finite(glm::vec3(params.orig[0], params.orig[1], params.orig[2])) ||
      maxTiles < 1 || maxTiles > maxTileCount || maxPolys < 1 ||
      BitsFor(maxTiles) + BitsFor(maxPolys) > refBits || tiles < 0 || tiles > maxTiles) {
    return nullptr;
  }
  params.maxTiles = maxTiles;
  params.maxPolys = maxPolys;

  auto nav = std::unique_ptr<NavMesh>(new NavMesh());
  // Taken from the file as it stands; LoadOrBuild is what compares it with the geometry's own
  // hash.
  nav->hash_ = hash;
  if (dtStatusFailed(nav->mesh_->init(&params))) return nullptr;
  nav->initQuery();
  for (int i = 0; i < tiles; ++i) {
    std::int32_t size = 0;
    const std::uint8_t* source = nullptr;
    if (!r.get(size) || size <= 0 || !r.take(static_cast<std::size_t>(size), source)) return nullptr;
    // Copied first: Detour reads the tile in place and needs it aligned.
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<std::size_t>(size), DT_ALLOC_PERM));
    if (!data) return nullptr;
    std::memcpy(data, source, static_cast<std::size_t>(size));
    // The check has to come first, since addTile follows the indices inside the data. If either
    // refuses, the block is still ours to free, while tiles already added go with the mesh.
    if (!TileIsConsistent(data, static_cast<std::size_t>(size), maxPolys) ||
        dtStatusFailed(nav->mesh_->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(data);
      return nullptr;
    }
  }
  std::uint8_t extra = 0;
  // One more readable byte means the tile count and the contents disagree.
  if (r.get(extra)) return nullptr;
  nav->measure();
  return nav;
}

std::filesystem::path NavMesh::BakePath(const std::filesystem::path& cacheDir, std::uint64_t hash) {
  // Padded to 16 hex digits, so hash 0xab gives navmesh-00000000000000ab.bin.
  return cacheDir / fmt::format("navmesh-{:016x}.bin", hash);
}

std::unique_ptr<NavMesh> NavMesh::LoadFile(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  // A missing file ends here through the error code, without an exception. If the file shrinks
  // before it is read, the read comes up short and also gives null.
  if (error || size > maxBakeBytes) return nullptr;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return nullptr;
  return Load(bytes);
}

// Reads just the 16 bytes at the front, so a bake can be identified without loading it. The tiles
// and the checksum are not looked at; that is left to Load.
std::optional<std::uint64_t> NavMesh::ReadBakeHash(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::uint32_t header[2] = {0, 0};
  std::uint64_t hash = 0;
  if (!in.read(reinterpret_cast<char*>(header), sizeof header) ||
      !in.read(reinterpret_cast<char*>(&hash), sizeof hash) || header[0] != bakeMagic ||
      header[1] != bakeVersion) {
    return std::nullopt;
  }
  return hash;
}

bool NavMesh::writeFile(const std::filesystem::path& path) const {
  // The temporary name is this process's own, so two games baking the same city at once do not write
  // into one file.
  std::error_code error;
  // An error here is not acted on: if the directory is still missing, the temporary file cannot be
  // opened and the stream test below catches it.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
  const std::vector<std::uint8_t> bytes = serialize();
  const std::filesystem::path temporary = path.string() + "." + std::to_string(::getpid()) + ".part";
  {
    // The inner scope closes the stream before the file is renamed.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      out.close();
      std::filesystem::remove(temporary, error);
      return false;
    }
  }
  // The temporary file lies in the same directory, so the rename stays on one file system and
  // replaces an older bake in one step. A reader meets the old file or the new one, not half of
  // one.
  std::filesystem::rename(temporary, path, error);
  if (error) std::filesystem::remove(temporary, error);
  return !error;
}

std::unique_ptr<NavMesh> NavMesh::LoadOrBuild(const NavGeometry& geometry, const NavMeshSettings& settings,
                                              const std::filesystem::path& cacheDir, bool* fromCache) {
  const std::uint64_t hash = GeometryHash(geometry, settings);
  const std::filesystem::path path = BakePath(cacheDir, hash);
  // The name already holds the hash, but comparing it with the one stored inside also rejects a
  // bake that was copied or renamed. Anything unusable falls through to a full build, which throws
  // if the geometry is invalid.
  if (auto nav = LoadFile(path); nav && nav->hash() == hash) {
    if (fromCache) *fromCache = true;
    return nav;
  }
  auto nav = Build(geometry, settings);
  if (fromCache) *fromCache = false;
  // An unwritable directory only costs the next load its speed.
  nav->writeFile(path);
  return nav;
}

void NavMesh::measure() {
  bounds_.reset();
  const dtNavMesh& mesh = *mesh_;
  for (int t = 0; t < mesh.getMaxTiles(); ++t) {
    const dtMeshTile* tile = mesh.getTile(t);
    if (!tile || !tile->header) continue;
    for (int v = 0; v < tile->header->vertCount; ++v) {
      const glm::vec3 p(tile->verts[v * 3], tile->verts[v * 3 + 1], tile->verts[v * 3 + 2]);
      // The first vertex sets both corners; starting from a zero box would stretch the bounds to
      // the origin. Without vertices the bounds stay unset.
      if (!bounds_) bounds_ = Box{p, p};
      bounds_->low = glm::min(bounds_->low, p);
      bounds_->high = glm::max(bounds_->high, p);
    }
  }
}

// Flattens the polygons into one triangle list with an area per triangle. Vertices are not shared
// between tiles, so points on a common edge appear once for each tile. Heights are those of the
// polygon corners, without the finer detail mesh.
NavMesh::Triangulation NavMesh::triangulation() const {
  Triangulation out;
  const dtNavMesh& mesh = *mesh_;
  for (int t = 0; t < mesh.getMaxTiles(); ++t) {
    const dtMeshTile* tile = mesh.getTile(t);
    if (!tile || !tile->header) continue;
    // A tile numbers its vertices from 0, so its indices are shifted by what earlier tiles added.
    const auto base = static_cast<std::uint32_t>(out.vertices.size());
    for (int v = 0; v < tile->header->vertCount; ++v) {
      const float* p = &tile->verts[v * 3];
      out.vertices.emplace_back(p[0], p[1], p[2]);
    }
    for (int i = 0; i < tile->header->polyCount; ++i) {
      const dtPoly& poly = tile->polys[i];
      // Fans out from the first corner, which suits convex polygons: a quad gives 0, 1, 2 and 0,
      // 2, 3.
      for (int j = 2; j < poly.vertCount; ++j) {
        out.indices.insert(out.indices.end(),
                           {base + poly.verts[0], base + poly.verts[j - 1], base + poly.verts[j]});
        out.areas.push_back(poly.getArea());
      }
    }
  }
  return out;
}

namespace {

// Detour filters on polygon flags; we keep one flag per area, so the area mask is the flag mask.
dtQueryFilter FilterFor(std::uint32_t areaMask) {
  dtQueryFilter filter;
  // Polygon flags have 16 bits, so higher mask bits are dropped. Area 3 carries flag 8 and passes
  // when bit 3 of the mask is set; a mask of 0 lets nothing pass.
  filter.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffffu));
  filter.setExcludeFlags(0);
  return filter;
}

}  // namespace

std::optional<glm::vec3> NavMesh::nearestPoint(glm::vec3 point, float maxDistance,
                                               std::uint32_t areaMask) const {
  // The negated comparison rejects NaN along with negative distances.
  if (!Finite(point) || !(maxDistance >= 0.0f) || !std::isfinite(maxDistance)) return std::nullopt;
  const dtQueryFilter filter = FilterFor(areaMask);
  const float center[3] = {point.x, point.y, point.z};
  const float extents[3] = {maxDistance, maxDistance, maxDistance};
  dtPolyRef ref = 0;
  float nearest[3] = {0, 0, 0};
  // Detour reports success even when no polygon lies in the box, so the reference has to be tested
  // as well.
  if (dtStatusFailed(query_->findNearestPoly(center, extents, &filter, &ref, nearest)) || ref == 0) {
    return std::nullopt;
  }
  const glm::vec3 found(nearest[0], nearest[1], nearest[2]);
  const glm::vec3 d = found - point;
  // The search covers a box, whose corners reach further than maxDistance. With a limit of 4, a
  // point 3 away on both x and z is inside the box, but 18 exceeds 16 and it is refused.
  if (d.x * d.x + d.y * d.y + d.z * d.z > maxDistance * maxDistance) return std::nullopt;
  return found;
}

// Snaps both ends to the mesh, finds the corridor of polygons between them and then pulls it
// straight into corners. An unreachable goal still returns true with a path that ends as near as
// the search got, so compare the last corner with the goal where that matters. On false, corners
// is empty.
bool NavMesh::findPath(glm::vec3 start, glm::vec3 end, std::vector<glm::vec3>& corners,
                       std::uint32_t areaMask, float searchDistance) const {
  corners.clear();
  if (!Finite(start) || !Finite(end) || !(searchDistance >= 0.0f)) return false;
  const dtQueryFilter filter = FilterFor(areaMask);
  const float extents[3] = {searchDistance, searchDistance, searchDistance};
  const float from[3] = {start.x, start.y, start.z};
  const float to[3] = {end.x, end.y, end.z};
  dtPolyRef startRef = 0;
  dtPolyRef endRef = 0;
  float startPoint[3];
  float endPoint[3];
  // Here the search box alone decides, without the round distance test of nearestPoint, so an end
  // may snap to a point somewhat beyond searchDistance.
  if (dtStatusFailed(query_->findNearestPoly(from, extents, &filter, &startRef, startPoint)) || !startRef ||
      dtStatusFailed(query_->findNearestPoly(to, extents, &filter, &endRef, endPoint)) || !endRef) {
    return false;
  }
  dtPolyRef path[maxPathPolys];
  int pathCount = 0;
  if (dtStatusFailed(query_->findPath(startRef, endRef, startPoint, endPoint, &filter, path, &pathCount,
                                      maxPathPolys)) ||
      pathCount == 0) {
    return false;
  }
  // A partial path ends on the polygon nearest the goal; aim at the closest point there.
  if (path[pathCount - 1] != endRef) {
    // endPoint is both input and output. Without this the straight path would aim at a goal
    // outside the last polygon of the corridor.
    query_->closestPointOnPoly(path[pathCount - 1], endPoint, endPoint, nullptr);
  }
  float straight[maxPathPolys * 3];
  int straightCount = 0;
  if (dtStatusFailed(query_->findStraightPath(startPoint, endPoint, path, pathCount, straight, nullptr,
                                              nullptr, &straightCount, maxPathPolys))) {
    return false;
  }
  // The corners are filled only after every step has succeeded. They begin at the snapped start,
  // which can differ from the start passed in.
  for (int i = 0; i < straightCount; ++i)
    corners.emplace_back(straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]);
  return true;
}

}  // namespace cm
