#include "sample_world.h"

#include "sample_character.h"
#include "sample_files.h"
#include "sample_hud.h"

#include "brelix/magic_file.h"
#include "engine/console/Console.h"
#include "engine/device/LostResetContext.h"
#include "engine/device/VertexFormats.h"
#include "engine/geometry/Camera.h"
#include "engine/lua/LuaConfig.h"
#include "engine/lua/LuaRecord.h"
#include "engine/resource/EffectBundle.h"
#include "engine/resource/ResourceId.h"
#include "engine/resource/ResourcePrefix.h"
#include "engine/resource/ResourcePreload.h"
#include "engine/resource/TextureBundle.h"
#include "engine/resource/VFSBundle.h"
#include "engine/scene/AnimatedScreen.h"
#include "engine/scene/BaseVBParticles.h"
#include "engine/scene/Billboarder.h"
#include "engine/sound/ds9_factory.h"
#include "engine/sound/streaming_sound.h"
#include "engine/sound/wav_sound_streamer.h"
#include "engine/sound/wave_file.h"
#include "engine/terrain/HeightMap16.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainParams.h"
#include "utils/FrameTime.h"

#include <d3dx9.h>

#include <cmath>
#include <cstdint>
#include <dsound.h>
#include <vector>
#include <filesystem>
#include <fstream>

namespace {

// The effects carry the parameters the renderers set; their passes hold the
// states. The reference device runs no shader code.
char const kTerrainEffect[] = R"fx(
texture texBase; texture texLightMapBase; texture tex1; texture texLightMap1;
texture tDetail; texture texLightMap2; texture tex3; texture texLightMap3;
texture tex4; texture texLightMap4; texture tex5; texture texLightMap5; texture tex2;
float4x4 mBase; float4x4 mNoiseTextureMatrix0; float4x4 mDetailTextureMatrix;
float4x4 mTexTransform3; float4x4 mTexTransform4; float4x4 mTexTransform5;
float4x4 mUnique; float4x4 mViewProjection;
float4 detailCoefs; float detailIntensityCompensator; int shaderIndex;
technique T { pass Draw { ZEnable = true; } pass Restore { ZEnable = true; } }
)fx";

char const kBillboardEffect[] = R"fx(
texture tTex0; float4x4 mViewProjection;
technique T { pass Draw { ZEnable = true; AlphaBlendEnable = true; } pass Restore { AlphaBlendEnable = false; } }
)fx";

char const kScreenEffect[] = R"fx(
float4x4 mWorldViewProj; texture tTex0; float4 color;
technique Screen { pass Draw { ZEnable = false; } pass Restore { ZEnable = true; } }
)fx";

char const kFallbackEffect[] = "technique Fallback { pass P { ZEnable = true; } }\n";

// The loading screen: a picture with a progress bar over it.
char const kLoadingScript[] = R"lua(
local p = AnimatedScreenParams()
p.type = 1
p.background = "loading.dds"
p.foreground = "bar.dds"
p.effect = "screen.fx"
p.position = vec2(0.1, 0.85)
p.size = vec2(0.8, 0.05)
return p
)lua";

// The level designer's description of the terrain.
char const kTerrainScript[] = R"lua(
local p = TerrainParams()
p.visibleHeightMap = "hills.raw"
p.heightMap = "hills.raw"
p.heightMapSize = vec2(64, 64)
p.numSegmentsPerPatch = 16
p.basePassTexture = "grass.dds"
p.basePassRepeat = vec2(8, 8)
p.LOD:setLevelDistances({150, 400})
p.LOD.detailFalloff = 0.125
return p
)lua";

// Rolling hills, 640 world units square, 80 units high.
void writeHeightMap(std::string const & path) {
    unsigned const size = 64;
    std::unique_ptr<SHeightMap16Desc> map = SHeightMap16Desc::create(size, size);
    for (unsigned r = 0; r < size; ++r)
        for (unsigned c = 0; c < size; ++c) {
            double const h = 0.5 + 0.25 * std::sin(c * 0.2) + 0.25 * std::cos(r * 0.15);
            map->heights[c + r * size] = static_cast<std::uint16_t>(h * 65535.0);
        }
    map->minCorner = D3DXVECTOR3(0, 0, 0);
    map->maxCorner = D3DXVECTOR3(640, 640, 80);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    SHeightMap16Writer(brelix::open_output_file(path, brelix::plain_file)).write(*map);
}

}  // namespace

// The game's own particle system: sparks rising from the middle of the map
// and falling back, written as quads facing the camera's z axis.
class SampleSparks : public CBaseVBParticles {
public:
    static int const kCount = 64;

    SampleSparks(CLostResetContext & context, CCamera const & camera, float const & value)
        : CBaseVBParticles(context, CResourceId(std::string("spark.dds")), CResourceId(std::string("Sparks.fx")),
                           camera, value, 0) {}

    void render(int frame) {
        if (!mVertexBuffer) return;  // the device is lost
        SVertexXyzDiffuseTex1 * v = nullptr;
        if (FAILED(mVertexBuffer->Lock(0, 4 * kCount * mStride, reinterpret_cast<void **>(&v), D3DLOCK_DISCARD)))
            return;
        for (int i = 0; i < kCount; ++i) {
            float const t = std::fmod(frame * 0.03f + i * 0.37f, 2.0f);
            float const angle = i * 2.4f;
            float const x = 320 + 30 * t * std::cos(angle), z = 320 + 30 * t * std::sin(angle);
            float const y = 90 + 60 * t - 30 * t * t;
            DWORD const colour = 0xffffa040;
            *v++ = SVertexXyzDiffuseTex1{x - 1, y - 1, z, colour, 0, 1};
            *v++ = SVertexXyzDiffuseTex1{x + 1, y + 1, z, colour, 1, 0};
            *v++ = SVertexXyzDiffuseTex1{x + 1, y - 1, z, colour, 1, 1};
            *v++ = SVertexXyzDiffuseTex1{x - 1, y + 1, z, colour, 0, 0};
        }
        mVertexBuffer->Unlock();
        renderContent(kCount);
    }
};

namespace {

// Two seconds of a quiet 220 Hz tone, 16-bit stereo at 22050 Hz.
void writeMusic(std::string const & path) {
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 22050;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = 22050 * 4;
    std::vector<std::int16_t> samples;
    for (int i = 0; i < 2 * 22050; ++i) {
        auto const value = static_cast<std::int16_t>(2000 * std::sin(i * 2 * D3DX_PI * 220 / 22050));
        samples.push_back(value);
        samples.push_back(value);
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    directsound::wave_file file;
    if (!file.create(path, format)) return;
    file.write(reinterpret_cast<BYTE const *>(samples.data()), static_cast<DWORD>(samples.size() * 2));
    file.close();
}

}  // namespace

void SampleWorld::writeData(IDirect3DDevice9 & device) {
    using sample::writeText;
    using sample::writeTexture;
    writeText("fx/error.fx", kFallbackEffect);
    for (char const * name :
         {"terrain_no_morph.fx", "terrain_no_morph_detail.fx", "terrain_no_morph_unique.fx",
          "terrain_no_morph_unique_detail.fx", "terrain_no_morph_gen_shadow.fx", "terrain_no_morph_reflection.fx",
          "terrain_no_morph_post_process.fx"})
        writeText(std::string("fx/") + name, kTerrainEffect);
    writeText("fx/Billboard.fx", kBillboardEffect);
    writeText("fx/screen.fx", kScreenEffect);
    writeText("fx/Sparks.fx", kBillboardEffect);
    writeTexture(device, "tex/spark.dds", 8, 8, 0xffffffff);
    writeTexture(device, "tex/loading.dds", 8, 8, 0xff203040);
    writeTexture(device, "tex/bar.dds", 8, 8, 0xffe0e0e0);
    writeText("scripts/loading.lua", sample::scriptText("loading.lua", kLoadingScript).c_str());
    writeTexture(device, "tex/default_texture.dds", 8, 8, 0xffff00ff);
    writeTexture(device, "tex/grass.dds", 8, 8, 0xff2f7f2f);
    writeTexture(device, "tex/flare.dds", 8, 8, 0x80ffd070);
    writeHeightMap("maps/hills.raw");
    // The level's scripts ship packed in a volume beside the loose ones.
    sample::writeVolume("scripts/world.vfs", {{"terrain.lua", sample::scriptText("world/terrain.lua", kTerrainScript)}});
    writeMusic("sound/music.wav");
    SampleCharacter::writeData(device);
    SampleHud::writeData(device);
}

SampleWorld::SampleWorld(IDirect3DDevice9 & device, HWND window)
    : mContext(std::make_unique<CLostResetContext>(device)), mCamera(std::make_unique<CCamera>()) {
    CResourcePreload::init(false);
    CVFSBundle::init("");
    CEffectBundle::init(device, "fx/");
    CTextureBundle::init(device, "tex/", "");

    // A loading screen while the rest loads, presented between the steps.
    CLuaConfig * lua = CLuaConfig::createInstance();
    lua->exec("!scripts/loading.lua");
    CAnimatedScreen loading(*mContext, lua_record::as<CAnimatedScreen::Params>(lua->pop(), "the script's result",
                                                                               "an AnimatedScreenParams"));
    auto progress = [&loading](float value) {
        loading.present(value);
        con::getChannel("info") << "loading " << static_cast<int>(value * 100) << "%" << con::endl;
    };
    progress(0.0f);

    // The terrain's parameters come from its script; its maps are found
    // under the global resource prefix.
    // Scripts under scripts/<dir>/ are read from the volume scripts/<dir>.vfs.
    lua->setPrefix("scripts");
    lua->exec("!scripts/world/terrain.lua");
    if (CVFSBundle::instance().findResource(CResourceId(std::string("scripts/world.vfs"))))
        con::getChannel("info") << "terrain parameters read from volume scripts/world.vfs" << con::endl;
    STerrainParams const params =
        lua_record::as<STerrainParams>(lua->pop(), "the script's result", "a TerrainParams");
    global::setGlobalResourcePrefix("maps/");
    mCamera->setProjectionParams(D3DX_PI / 3, 4.0f / 3.0f, 1, 2000);
    move(0);
    progress(0.25f);
    mTerrain = std::make_unique<CTerrain>(*mContext, *mCamera, params);
    progress(0.75f);
    mBillboards = std::make_unique<CBillboarder>(*mContext, *mCamera, mInterpolation);
    mSparks = std::make_unique<SampleSparks>(*mContext, *mCamera, mInterpolation);
    mCharacter = std::make_unique<SampleCharacter>(device, *mContext, *mCamera);
    mHud = std::make_unique<SampleHud>(device, *mContext);

    // The music streams from its file while the game runs, looping.
    directsound::dsound_context * sound =
        directsound::ds9_factory::get_instance().get_directsound(0, window, DSSCL_PRIORITY);
    if (sound) {
        mMusic = std::make_unique<directsound::streaming_sound>(
            *sound, *new directsound::wav_sound_streamer("sound/music.wav"));
        mMusic->play(true);
    } else {
        con::getChannel("warning") << "no sound device: the game is silent" << con::endl;
    }
    progress(1.0f);
}

SampleWorld::~SampleWorld() {
    if (mMusic) mMusic->stop();
    mMusic.reset();
    mHud.reset();
    mSparks.reset();
    mCharacter.reset();
    mBillboards.reset();
    mTerrain.reset();
    mContext.reset();
    global::setGlobalResourcePrefix("");
}

void SampleWorld::lostDevice() { mContext->doLostDevice(); }

void SampleWorld::resetDevice() { mContext->doResetDevice(); }

void SampleWorld::move(int frame) {
    // Circling the middle of the map, looking at it from above.
    mFrame = frame;
    if (mHud) mHud->update(50);
    float const angle = frame * 0.05f;
    D3DXVECTOR3 const eye(320 + 300 * std::cos(angle), 250, 320 + 300 * std::sin(angle));
    D3DXVECTOR3 const at(320, 40, 320), up(0, 1, 0);
    D3DXMATRIX view, world;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixInverse(&world, nullptr, &view);
    mCamera->setCameraMatrix(world);
    if (mTerrain) mTerrain->update(CFrameTime());
    if (mCharacter) mCharacter->move(frame);
    if (mBillboards) {
        // Glowing markers over the hills, in one texture: one draw.
        mBillboards->beginBillboards();
        CResourceId const flare(std::string("flare.dds"));
        for (int i = 0; i < 16; ++i) {
            float const x = 40.0f + 40.0f * i, z = 320.0f + 200.0f * std::sin(i + frame * 0.1f);
            mBillboards->putWorldBill(flare, 0xffffffff, D3DXVECTOR3(x, 90, z), 8, 8,
                                      false, true);
        }
        mBillboards->endBillboards();
    }
}

void SampleWorld::render() {
    mTerrain->renderTerrain();
    mBillboards->renderBillboards();
    mSparks->render(mFrame);
    mCharacterDraws += mCharacter->render();
    mHud->render();
}

bool SampleWorld::musicPlaying() const { return mMusic && mMusic->is_playing(); }

std::string SampleWorld::describe() const {
    iVec2 const patches = mTerrain->getPatchCount();
    return "terrain of " + std::to_string(patches.x) + "x" + std::to_string(patches.y) + " patches, 16 billboards, " +
           std::to_string(SampleSparks::kCount) + " sparks, " + mCharacter->describe();
}
