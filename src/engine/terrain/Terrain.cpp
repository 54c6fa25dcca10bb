/*
 * Builds the terrain in a fixed order: it checks the parameters, loads the visible height map, and
 * sets up the texture passes. It then derives patch sizes from that map, builds the patch grid and
 * normals, loads the second height map and registers as a device listener. Each update culls the
 * grid into mVisiblePatches, and every render method draws only that list, so update must run
 * before rendering. Rendering sorts visible patches by detail level and unique textures, picks an
 * effect per group, sets shared parameters and pass textures, then runs every effect pass. Ground
 * queries go to the height grid.
 */
#include "engine/terrain/Terrain.h"

#include "brelix/magic_file.h"
#include "engine/BaseError.h"
#include "engine/console/Console.h"
#include "engine/device/EffectRenderPass.h"
#include "engine/device/LostResetContext.h"
#include "engine/geometry/Camera.h"
#include "engine/resource/EffectBundle.h"
#include "engine/resource/ResourceId.h"
#include "engine/resource/ResourcePrefix.h"
#include "engine/resource/TextureBundle.h"
#include "engine/StartupRegistrations.h"
#include "engine/terrain/HeightMap16.h"
#include "engine/terrain/TerrainPatch.h"
#include "engine/text/EngineInfoRenderer.h"
#include "utils/FrameTime.h"
#include "utils/PathUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

// Effect parameters of the texture passes, by pass number.
struct SPassParameters {
    char const * texture;
    char const * lightmap;
    char const * matrix;
};
// Indexed by SPass::number; addPass is only called with 0 to 5, which matches the six rows.
SPassParameters const passParameters[6] = {
    {"texBase", "texLightMapBase", "mBase"},
    {"tex1", "texLightMap1", "mNoiseTextureMatrix0"},
    {"tDetail", "texLightMap2", "mDetailTextureMatrix"},
    {"tex3", "texLightMap3", "mTexTransform3"},
    {"tex4", "texLightMap4", "mTexTransform4"},
    {"tex5", "texLightMap5", "mTexTransform5"},
};

// Upper bound the constructor checks each side of the height-map size against.
constexpr float maxHeightMapSide = 65536.0f;

// Round to nearest (halves up) as an int index; far values and NaN land
// well outside any grid without overflowing index arithmetic.
int roundToIndex(float value) {
    // 2^29 leaves room for the +k and -k offsets in isVisibleOnTerrain without int overflow.
    // Example: 2.5 gives floor(3.0) = 3; -0.5 gives 0.
    float const limit = float(1 << 29);
    // Only NaN fails self-comparison; the negative result is rejected by getPatch.
    if (!(value == value)) return -(1 << 29);
    return static_cast<int>(std::max(-limit, std::min(limit, std::floor(value + 0.5f))));
}

}  // namespace

CTerrain::CTerrain(CLostResetContext & context, CCamera const & camera, STerrainParams const & params)
    : mContext(context),
      mParams(params),
      mPosition(0.0f, 0.0f, 0.0f),
      mYaw(0.0f),
      mPitch(0.0f),
      mRoll(0.0f),
      mPatchSizeX(0.0f),
      mHeightScale(0.0f),
      mPatchSizeZ(0.0f),
      mFirstColumn(0),
      mFirstRow(0),
      mLastColumn(-1),
      mLastRow(-1),
      mNumPatchesX(0),
      mNumPatchesZ(0),
      mMipmapFilter(params.mipmapFilter),
      mCamera(camera),
      mUpdateVisibility(true),
      mSegmentsPerPatch(params.numSegmentsPerPatch),
      mDetailFalloff(mParams.lodLevelParams.detailFalloff),
      mDetailCompensation(mParams.lodLevelParams.detailIntensityCompensationFactor) {
    // Position and angles are zero here, so this gives the identity matrix.
    rebuildWorldMatrix();
    // Segments feed a division and 16-bit patch indices.
    if (mSegmentsPerPatch < 1 || mSegmentsPerPatch > 255)
        throw std::runtime_error("CTerrain: " + std::to_string(mSegmentsPerPatch) +
                                 " segments per patch, but a patch takes 1 to 255");
    D3DXVECTOR2 const & mapSize = mParams.heightMapSize;
    // Written as a negated conjunction so a NaN size fails the check as well.
    if (!(mapSize.x >= 1.0f && mapSize.x <= maxHeightMapSide && mapSize.y >= 1.0f && mapSize.y <= maxHeightMapSide))
        throw std::runtime_error("CTerrain: a height-map size of " + std::to_string(mapSize.x) + " x " +
                                 std::to_string(mapSize.y) + " samples is outside 1 to 65536");

    float const perSegment = 1.0f / static_cast<float>(mSegmentsPerPatch);
    // Patch counts truncate: a size of 257 with 16 segments gives 16.0625, so 16 patches. Sample
    // columns past the last patch belong to no patch.
    mNumPatchesX = static_cast<int>(perSegment * mapSize.x);
    mNumPatchesZ = static_cast<int>(perSegment * mapSize.y);
    unsigned const columns = static_cast<unsigned>(mapSize.x);
    unsigned const rows = static_cast<unsigned>(mapSize.y);

    // This first map sets mHeightMap's size, which the patch sizes below and build() are derived
    // from.
    loadHeightMap(global::getGlobalResourcePrefix() + mParams.visibleHeightMap, columns, rows);
    // Only once the file has been found to back the size.
    mVisiblePatches.reserve(std::size_t(mNumPatchesX) * std::size_t(mNumPatchesZ));

    auto addPass = [this](int number, std::string const & texture, std::string const & lightmap,
                          D3DXVECTOR2 const & repeat) {
        SPass pass;
        pass.number = number;
        pass.texture = texture;
        pass.lightmap = lightmap;
        // The repeat becomes a texture-coordinate scale in x and y.
        D3DXMatrixScaling(&pass.matrix, repeat.x, repeat.y, 1.0f);
        mPasses.push_back(pass);
    };
    // Passes 1 and 2 are added when either name is given. Passes 3 to 5 need both names and
    // non-zero repeats.
    auto anyName = [](std::string const & a, std::string const & b) { return !a.empty() || !b.empty(); };
    auto complete = [](std::string const & a, std::string const & b, D3DXVECTOR2 const & repeat) {
        return !a.empty() && !b.empty() && repeat.x != 0.0f && repeat.y != 0.0f;
    };
    STerrainParams const & p = mParams;
    // The base pass is added unconditionally, so mPasses.front() exists in renderPlain.
    addPass(0, p.basePassTexture, p.basePassLightmap, p.basePassRepeat);
    if (anyName(p.pass1Texture, p.pass1Lightmap)) addPass(1, p.pass1Texture, p.pass1Lightmap, p.pass1Repeat);
    if (anyName(p.pass2Texture, p.pass2Lightmap)) addPass(2, p.pass2Texture, p.pass2Lightmap, p.pass2Repeat);
    if (complete(p.pass3Texture, p.pass3Lightmap, p.pass3Repeat))
        addPass(3, p.pass3Texture, p.pass3Lightmap, p.pass3Repeat);
    if (complete(p.pass4Texture, p.pass4Lightmap, p.pass4Repeat))
        addPass(4, p.pass4Texture, p.pass4Lightmap, p.pass4Repeat);
    if (complete(p.pass5Texture, p.pass5Lightmap, p.pass5Repeat))
        addPass(5, p.pass5Texture, p.pass5Lightmap, p.pass5Repeat);

    // A map smaller than one patch has no patches; its cells still measure
    // the map rather than dividing by zero.
    D3DXVECTOR3 const & size = mHeightMap.size();
    // Example: an extent of 1024 over 16 patches gives 64 units per patch.
    mPatchSizeX = mNumPatchesX > 0 ? size.x / static_cast<float>(mNumPatchesX) : size.x;
    // The vertical extent, which is y after loadHeightMap swaps the file's axes.
    mHeightScale = size.y;
    mPatchSizeZ = mNumPatchesZ > 0 ? size.z / static_cast<float>(mNumPatchesZ) : size.z;

    std::vector<float> const & distances = mParams.lodLevelParams.levelDistances;
    // Keys are distances and values are level indices, e.g. {50, 100, 200} map to 0, 1, 2. A
    // repeated distance keeps its first index because emplace does not overwrite.
    for (std::size_t k = 0; k < distances.size(); ++k) mLevels.emplace(distances[k], static_cast<int>(k));

    build(mParams);

    char text[128];
    std::snprintf(text, sizeof text, "(%01.2f %01.2f %01.2f)", mHeightMap.size().x, mHeightMap.size().y,
                  mHeightMap.size().z);
    con::getChannel("debug") << "Terrain size: " << text << con::endl;

    // Resampled to the same columns x rows as the first map, so both grids share a sample count.
    // The patches already exist at this point.
    loadHeightMap(global::getGlobalResourcePrefix() + mParams.heightMap, columns, rows);

    // Registering last means a throw earlier in the constructor, where no destructor runs, leaves
    // no listener behind.
    context.registerListener(*this);
}

CTerrain::~CTerrain() {
    // Unregistered first so the context cannot call back into a terrain being torn down.
    mContext.removeListener(*this);
    // Non-owning pointers are cleared before the patches they point to are destroyed.
    mVisiblePatches.clear();
    mPatches.clear();
    mLevels.clear();
}

void CTerrain::rebuildWorldMatrix() {
    D3DXMATRIX scale, rotation, translation;
    D3DXMatrixScaling(&scale, 1.0f, 1.0f, 1.0f);
    D3DXMatrixRotationYawPitchRoll(&rotation, mYaw, mPitch, mRoll);
    D3DXMatrixTranslation(&translation, mPosition.x, mPosition.y, mPosition.z);
    // With D3DX row vectors, scale applies first, then rotation, then translation.
    mWorld = scale * rotation * translation;
}

void CTerrain::loadHeightMap(std::string const & path, unsigned columns, unsigned rows) {
    // Checked before the file is opened.
    if (utils::getExtension(path) != "raw") throw std::logic_error("sorry, only raw format height maps are supported");
    con::getChannel("debug") << "Loading height map `" << path << "' to " << std::to_string(columns) << "x"
                             << std::to_string(rows) << con::endl;
    // The temporary reader closes the stream once read() returns or throws.
    std::unique_ptr<SHeightMap16Desc> desc = SHeightMap16Reader(brelix::open_input_file(path)).read();
    // The grid costs memory by the size asked for, whatever the file holds: a
    // file may be stretched to twice its sides, and a size beyond that is
    // taken for a script that names the wrong file or size.
    if (columns > 2ull * desc->width || rows > 2ull * desc->height)
        throw std::runtime_error("CTerrain: height map `" + path + "' of " + std::to_string(desc->width) + "x" +
                                 std::to_string(desc->height) + " samples is too small for " +
                                 std::to_string(columns) + "x" + std::to_string(rows));
    // Rows are reversed before any resampling, so the file's first row ends up last in the grid.
    desc->flipVertical();
    // Resampling only happens when sizes differ. Example: a 513x513 file may fill 1025x1025 (at
    // most 1026), but not 1100x1100.
    if (desc->width != columns || desc->height != rows) desc = desc->resample(columns, rows);
    // The file is z-up, the engine y-up.
    std::swap(desc->minCorner.y, desc->minCorner.z);
    std::swap(desc->maxCorner.y, desc->maxCorner.z);
    // desc is freed when this function returns.
    mHeightMap.loadHeightMapFromRaw16(*desc);
}

void CTerrain::build(STerrainParams const & params) {
    // With an empty map the grid is left as it was; initially first/last indices are 0/-1, so
    // update() returns early.
    if (mHeightMap.empty()) return;
    // Normals are generated from the map currently loaded, before any patch is created.
    mHeightMap.generateNormals(mPatchSizeX, mHeightScale, mPatchSizeZ, mSegmentsPerPatch);

    // Visible pointers are dropped before the patches they reference are freed.
    mVisiblePatches.clear();
    mPatches.clear();
    // Grid is [row][column]: rows come from Z, columns from X.
    mPatches.resize(std::size_t(mNumPatchesZ));
    for (auto & row : mPatches) row.resize(std::size_t(mNumPatchesX));
    if (mNumPatchesX > 0 && mNumPatchesZ > 0) {
        mHeightMap.setSize(D3DXVECTOR3(static_cast<float>(mNumPatchesX) * mPatchSizeX, mHeightScale,
                                       static_cast<float>(mNumPatchesZ) * mPatchSizeZ));
    }
    mFirstColumn = 0;
    mFirstRow = 0;
    // Last indices are inclusive; with zero patches they become -1 and update() skips the loops.
    mLastColumn = mNumPatchesX - 1;
    mLastRow = mNumPatchesZ - 1;

    for (int i = 0; i < mNumPatchesZ; ++i) {
        for (int j = 0; j < mNumPatchesX; ++j) {
            STerrainPatchDesc desc;
            desc.column = j;
            desc.row = i;
            desc.origin = D3DXVECTOR3(static_cast<float>(j) * mPatchSizeX, 0.0f, static_cast<float>(i) * mPatchSizeZ);
            desc.size = D3DXVECTOR3(mPatchSizeX, mHeightScale, mPatchSizeZ);
            // Neighbouring patches share an edge of samples. With 16 segments, patch 1 covers
            // columns 16 to 32 inclusive, and 32 is also patch 2's first column.
            desc.firstColumn = j * mSegmentsPerPatch;
            desc.firstRow = i * mSegmentsPerPatch;
            desc.vertexColumns = mSegmentsPerPatch + 1;
            desc.vertexRows = mSegmentsPerPatch + 1;
            mPatches[i][j].reset(new CTerrainPatch(mContext, *this, desc));
        }
    }

    for (SPatchInfo const & info : params.patchInfos) {
        // info.x is the column and info.y the row. The bounds check uses the real grid, and a bad
        // index throws after all patches are built.
        if (!getPatch(info.x, info.y))
            throw std::runtime_error("CTerrain::build() : patch index out of bounds");
        for (int k = 0; k < info.count; ++k) mPatches[info.y][info.x]->addTexture(info.textures[k], info.repeat);
    }
}

void CTerrain::update(CFrameTime const &) {
    // Without patches the world matrix is not rebuilt and the visible list is left as it is.
    if (mLastRow < mFirstRow || mLastColumn < mFirstColumn) return;
    rebuildWorldMatrix();
    // With updates off, the previous list of visible patches keeps being drawn.
    if (!mUpdateVisibility) return;
    D3DXPLANE planes[6];
    mCamera.getPlanes(planes, true);
    D3DXVECTOR3 const cameraPosition = mCamera.getPosition();
    mVisiblePatches.clear();
    for (int row = mFirstRow; row <= mLastRow; ++row) {
        for (int column = mFirstColumn; column <= mLastColumn; ++column) {
            CTerrainPatch * patch = mPatches[row][column].get();
            // The list is rebuilt from scratch each frame in row-major order.
            if (patch->updateVisibility(mWorld, planes, cameraPosition)) mVisiblePatches.push_back(patch);
        }
    }
}

int CTerrain::getDetailLevel(float distance) const {
    // lower_bound finds the first distance >= the argument. With {50, 100, 200}, 75 gives level 1
    // and 250 gives INT_MAX.
    auto const it = mLevels.lower_bound(distance);
    return it == mLevels.end() ? INT_MAX : it->second;
}

CTerrainPatch * CTerrain::getPatch(int column, int row) const {
    // Bounds come from the vectors themselves, not from mNumPatchesX/Z, which setNumPatches can
    // change without a rebuild.
    if (row < 0 || row >= static_cast<int>(mPatches.size())) return nullptr;
    if (column < 0 || column >= static_cast<int>(mPatches[row].size())) return nullptr;
    return mPatches[row][column].get();
}

// ---------------------------------------------------------------- passes

ID3DXEffect & CTerrain::effectNamed(char const * name) const {
    ID3DXEffect * effect = ::getEffect(name);
    // A missing effect throws, so callers always get a usable reference.
    if (!effect) THROW_BASE_ERROR(std::string("CTerrain: no effect `") + name + "'");
    return *effect;
}

void CTerrain::setCommonParameters(ID3DXEffect & effect) const {
    // View times projection, in D3DX row-vector order.
    D3DXMATRIX const viewProjection = mCamera.getViewMatrix() * mCamera.getProjectionMatrix();
    effect.SetMatrix("mViewProjection", &viewProjection);
    // The smallest non-negative level distance, or 0 without one. With {50, 100} the x of
    // detailCoefs is 50.
    auto const nearest = mLevels.lower_bound(0.0f);
    D3DXVECTOR4 const coefs(nearest == mLevels.end() ? 0.0f : nearest->first, mDetailFalloff, 0.0f, 0.0f);
    effect.SetVector("detailCoefs", &coefs);
    effect.SetFloat("detailIntensityCompensator", mDetailCompensation);
}

void CTerrain::setPassTextures(ID3DXEffect & effect) const {
    for (SPass const & pass : mPasses) {
        SPassParameters const & names = passParameters[pass.number];
        // An empty name leaves the effect's previous binding in place; the matrix is set for every
        // pass.
        if (!pass.texture.empty()) effect.SetTexture(names.texture, getTexture(pass.texture));
        if (!pass.lightmap.empty()) effect.SetTexture(names.lightmap, getTexture(pass.lightmap));
        effect.SetMatrix(names.matrix, &pass.matrix);
    }
}

void CTerrain::renderGroup(ID3DXEffect & effect, std::vector<CTerrainPatch *> const & patches, bool unique) {
    if (patches.empty()) return;
    // Passes form the outer loop, so each pass runs over every patch.
    for (CEffectRenderPass pass(effect, 0); pass; ++pass) {
        for (CTerrainPatch * patch : patches) {
            if (unique) {
                setPassTextures(effect);
                patch->setUniqueTextures(effect);
                // Parameters changed inside an active D3DX pass take effect only after
                // CommitChanges.
                effect.CommitChanges();
            }
            patch->render();
        }
    }
}

void CTerrain::renderTerrain() {
    std::vector<CTerrainPatch *> groups[4];
    for (CTerrainPatch * patch : mVisiblePatches) {
        // Level 0 or below goes to the detail effects and higher levels to the plain ones.
        // Example: a plain patch at level 0 goes to group 1, a unique one at level 2 to group 2.
        int const level = patch->getLevel();
        if (!patch->hasUniqueTextures())
            groups[level > 0 ? 0 : 1].push_back(patch);
        else
            groups[level >= 1 ? 2 : 3].push_back(patch);
    }
    static char const * const effects[4] = {"terrain_no_morph.fx", "terrain_no_morph_detail.fx",
                                            "terrain_no_morph_unique.fx", "terrain_no_morph_unique_detail.fx"};
    // Groups draw in order 0 to 3. An empty group skips the lookup, so a missing effect only
    // throws when a patch needs it.
    for (int g = 0; g < 4; ++g) {
        if (groups[g].empty()) continue;
        ID3DXEffect & effect = effectNamed(effects[g]);
        bool const unique = g >= 2;
        setCommonParameters(effect);
        // Unique groups get pass textures per patch in renderGroup instead, just before each
        // patch's own textures.
        if (!unique) setPassTextures(effect);
        renderGroup(effect, groups[g], unique);
    }
}

void CTerrain::renderAllVisible(char const * effectName) {
    if (mVisiblePatches.empty()) return;
    ID3DXEffect & effect = effectNamed(effectName);
    setCommonParameters(effect);
    setPassTextures(effect);
    renderGroup(effect, mVisiblePatches, false);
}

void CTerrain::renderTerrainShadow() { renderAllVisible("terrain_no_morph_gen_shadow.fx"); }

void CTerrain::renderTerrainReflection() { renderAllVisible("terrain_no_morph_reflection.fx"); }

void CTerrain::renderTerrainPostProcess() {
    if (mVisiblePatches.empty()) return;
    std::vector<CTerrainPatch *> plain, unique;
    for (CTerrainPatch * patch : mVisiblePatches) (patch->hasUniqueTextures() ? unique : plain).push_back(patch);
    ID3DXEffect & effect = effectNamed("terrain_no_morph_post_process.fx");
    setCommonParameters(effect);
    setPassTextures(effect);
    // shaderIndex is set before each group's passes begin: 0 for shared textures, 1 for unique
    // ones.
    effect.SetInt("shaderIndex", 0);
    renderGroup(effect, plain, false);
    effect.SetInt("shaderIndex", 1);
    renderGroup(effect, unique, true);
}

void CTerrain::renderPlain(ID3DXEffect & effect) {
    if (mVisiblePatches.empty()) return;
    D3DXMATRIX const viewProjection = mCamera.getViewMatrix() * mCamera.getProjectionMatrix();
    effect.SetMatrix("mViewProjection", &viewProjection);
    // Only the view-projection and base matrices are set; textures are left as they were in the
    // effect.
    effect.SetMatrix("mBase", &mPasses.front().matrix);
    renderGroup(effect, mVisiblePatches, false);
}

// ---------------------------------------------------------------- ground

bool CTerrain::projectDown(D3DXVECTOR3 const & in, D3DXVECTOR3 & out) const { return mHeightMap.projectDown(in, out); }

void CTerrain::projectDownOutOfBounds(D3DXVECTOR3 & point) const {
    D3DXVECTOR3 const & size = mHeightMap.size();
    // Example with an extent of 1024: -10 gives 0.5, 2000 gives 1023.5, and 300 stays 300.
    auto inside = [](float value, float extent) {
        if (value <= 0.0f) return 0.5f;
        if (value >= extent) return extent - 0.5f;
        return value;
    };
    D3DXVECTOR3 const clamped(inside(point.x, size.x), 0.0f, inside(point.z, size.z));
    // If the projection still fails, the point becomes the clamped input with y = 0.
    mHeightMap.projectDown(clamped, point);
}

bool CTerrain::moveAboveSurface(D3DXVECTOR3 & point, float clearance, float) const {
    D3DXVECTOR3 ground;
    // A point off the map is left unchanged.
    if (!mHeightMap.projectDown(point, ground)) return false;
    float const lowest = ground.y + clearance;
    // Negated so a NaN height also returns false; a point already high enough stays unchanged.
    if (!(lowest > point.y)) return false;
    point.y = lowest;
    return true;
}

bool CTerrain::isVisibleOnTerrain(D3DXVECTOR3 const & point, float radius) const {
    auto visibleAt = [this](int column, int row) {
        CTerrainPatch const * patch = getPatch(column, row);
        return patch && patch->isVisible();
    };
    // Effectively the floor of the patch coordinate. With 64-unit patches, x = 100 gives 1.0625,
    // which rounds to 1.
    int const column = roundToIndex(point.x / mPatchSizeX - 0.5f);
    int const row = roundToIndex(point.z / mPatchSizeZ - 0.5f);
    if (visibleAt(column, row)) return true;
    if (radius == 0.0f) return false;
    // k is about radius / patch size rounded down. With 64-unit patches a radius of 100 gives 1,
    // and a radius below one patch gives 0 and returns false. Only the four patches exactly k away
    // are checked.
    int const k = roundToIndex(radius / mPatchSizeX - 0.5f);
    if (k == 0) return false;
    return visibleAt(column, row + k) || visibleAt(column, row - k) || visibleAt(column + k, row) ||
           visibleAt(column - k, row);
}

// ---------------------------------------------------------------- tools and accessors

void CTerrain::displayIndexLabels(CEngineInfoRenderer & renderer) const {
    for (auto const & row : mPatches) {
        for (auto const & patch : row) {
            // Every grid entry is set by build(), so no null check is made.
            if (!patch->isVisible()) continue;
            STerrainPatchDesc const & desc = patch->getDesc();
            renderer.registerPointLabel(patch->getCenter(),
                                        "(" + std::to_string(desc.column) + "," + std::to_string(desc.row) + ")", 0,
                                        0xFFFFFFFF);
        }
    }
}

void CTerrain::saveMesh(IMeshSave & out) const {
    for (auto const & row : mPatches)
        for (auto const & patch : row) patch->saveMesh(out);
}

// Looked up by the static id's name each call; nothing is cached.
ID3DXEffect * CTerrain::getEffect() const { return ::getEffect(getEffectId().getId()); }

CResourceId const & CTerrain::getEffectId() { return startup::defaultTerrainEffect; }

void CTerrain::setNumPatches(int x, int z) {
    // mPatches and the patch sizes stay as they are; only the reported counts change.
    mNumPatchesX = x;
    mNumPatchesZ = z;
}

D3DXVECTOR2 CTerrain::getCellSize() const {
    // Example: 64-unit patches with 16 segments give cells of 4 units.
    float const segments = static_cast<float>(mSegmentsPerPatch);
    return D3DXVECTOR2(mPatchSizeX / segments, mPatchSizeZ / segments);
}

D3DXVECTOR2 CTerrain::getHeightMapSize() const {
    // Counts of the map last loaded, which is the "heightMap" file after construction.
    return D3DXVECTOR2(static_cast<float>(mHeightMap.width()), static_cast<float>(mHeightMap.height()));
}

// Nothing of the terrain itself lives in the default pool: the patches'
// buffers are managed.
void CTerrain::onResetDevice() {}

// Empty for the same reason as onResetDevice.
void CTerrain::onLostDevice() {}
