/*
 * Writes the sample character's data and drives it each frame. writeData writes the skin effect,
 * texture, X file and a brelix animation set, and the constructor loads the X file and the set
 * through their resource caches. Impl owns the mesh, skeleton, animators and skeleton state, and
 * hears both device loss and reset and marker events. move turns a frame number into clip time,
 * updates the animator, copies the state's matrices into a pose in the skin's bone order and then
 * fires markers; render draws every segment with that pose.
 */
#include "sample_character.h"

#include "sample_files.h"

#include "brelix/anim_data.h"
#include "brelix/anim_writer.h"
#include "brelix/magic_file.h"
#include "engine/animation/AnimationEvents.h"
#include "engine/animation/MarkerEventAnimator.h"
#include "engine/animation/Skeleton.h"
#include "engine/animation/SkeletonAnimator.h"
#include "engine/animation/SkeletonState.h"
#include "engine/console/Console.h"
#include "engine/device/LostResetContext.h"
#include "engine/device/LostResetListener.h"
#include "engine/resource/BonedCharacter.h"
#include "engine/resource/BonedCharacterBundle.h"
#include "engine/resource/BrelixBundle.h"
#include "engine/resource/ResourceId.h"
#include "engine/scene/SelectableSkinnedMesh.h"

#include "platform/statistics.h"

#include <d3dx9.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The skin's effect; its palette takes as many matrices as the character
// cache splits meshes for (written in skinEffect). Each vertex is moved by
// up to boneCount bones of the palette, the last weight making up the rest.
char const kSkinEffectHead[] = "int boneCount;\ntexture tBase;\nfloat4x4 mWorldViewProj;\nfloat4x4 mViewProj;\n"
                               "float4x4 mWorld;\n";
// With boneCount 2, only bone[0] enters the loop, at weight w[0], and bone[1] takes the rest, 1 -
// w[0]: the arm's middle vertices, weighted 0.5 to each bone, get half of each. The body uses
// mWorldMatrixArray without declaring it; skinEffect supplies that.
char const kSkinEffectBody[] = R"fx(
int stencil_ref;
bool stencil_enabled;
sampler2D sBase = sampler_state { Texture = <tBase>; MinFilter = Linear; MagFilter = Linear; };
struct VS_OUT { float4 pos : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
VS_OUT VS(float4 p : POSITION, float3 n : NORMAL, float4 weights : BLENDWEIGHT, float4 indices : BLENDINDICES,
          float2 uv : TEXCOORD0) {
    int4 bone = D3DCOLORtoUBYTE4(indices);
    float w[4] = { weights.x, weights.y, weights.z, 0 };
    float3 position = float3(0, 0, 0), normal = float3(0, 0, 0);
    float rest = 1;
    for (int k = 0; k < 3; ++k) {
        if (k < boneCount - 1) {
            position += mul(float4(p.xyz, 1), mWorldMatrixArray[bone[k]]).xyz * w[k];
            normal += mul(n, (float3x3)mWorldMatrixArray[bone[k]]) * w[k];
            rest -= w[k];
        }
    }
    int last = bone[clamp(boneCount - 1, 0, 3)];
    position += mul(float4(p.xyz, 1), mWorldMatrixArray[last]).xyz * rest;
    normal += mul(n, (float3x3)mWorldMatrixArray[last]) * rest;
    VS_OUT o;
    o.pos = mul(float4(position, 1), mWorldViewProj);
    // The sun from above and behind the camera's start, and some sky.
    float3 toSun = normalize(float3(-0.4, 0.8, -0.4));
    float lit = 0.35 + 0.65 * saturate(dot(normalize(mul(normal, (float3x3)mWorld)), toSun));
    o.colour = float4(lit, lit, lit, 1);
    o.uv = uv;
    return o;
}
float4 PS(VS_OUT i) : COLOR { return tex2D(sBase, i.uv) * i.colour; }
technique Skin {
    pass Draw { ZEnable = true; ZWriteEnable = true; CullMode = None;
                StencilEnable = <stencil_enabled>; StencilRef = <stencil_ref>;
                StencilFunc = Always; StencilPass = Replace;
                VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); }
    pass Restore { ZEnable = true; CullMode = CCW; StencilEnable = false; }
}
)fx";

// Head, palette, body in that order, so mWorldMatrixArray is declared before VS uses it.
std::string skinEffect() {
    return std::string(kSkinEffectHead) + "float4x4 mWorldMatrixArray[" +
           std::to_string(CBonedCharacter::paletteLimit()) + "];\n" + kSkinEffectBody;
}

// An arm of three vertex columns, as the modelling tool exports it: Bone00
// holds the first column, Bone01 (one unit along x, its child) the last,
// and both share the middle one.
char const kCharacter[] = R"x(xof 0303txt 0032
template XSkinMeshHeader {
 <3CF169CE-FF7C-44AB-93C0-F78F62D172E2>
 WORD nMaxSkinWeightsPerVertex;
 WORD nMaxSkinWeightsPerFace;
 WORD nBones;
}
template SkinWeights {
 <6F0D123B-BAD2-4167-A0D0-80224F25FABB>
 STRING transformNodeName;
 DWORD nWeights;
 array DWORD vertexIndices[nWeights];
 array FLOAT weights[nWeights];
 Matrix4x4 matrixOffset;
}
Frame Scene_Root {
 FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
 Frame Bone00 {
  FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
  Frame Bone01 {
   FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,1,0,0,1;; }
  }
 }
 Frame Body {
  FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
  Mesh arm {
   6;
   0;0;0;,0;1;0;,1;0;0;,1;1;0;,2;0;0;,2;1;0;;
   4;
   3;0,1,3;,3;0,3,2;,3;2,3,5;,3;2,5,4;;
   MeshNormals {
    6;
    0;0;-1;,0;0;-1;,0;0;-1;,0;0;-1;,0;0;-1;,0;0;-1;;
    4;
    3;0,1,3;,3;0,3,2;,3;2,3,5;,3;2,5,4;;
   }
   MeshTextureCoords {
    6;
    0;0;,0;1;,0.5;0;,0.5;1;,1;0;,1;1;;
   }
   MeshMaterialList {
    1;
    4;
    0,0,0,0;;
    Material skin {
     0.8;0.7;0.6;1.0;;
     10.0;
     0.1;0.1;0.1;;
     0;0;0;;
     TextureFilename { "skin.dds"; }
    }
   }
   XSkinMeshHeader { 2; 4; 2; }
   SkinWeights {
    "Bone00";
    4;
    0,1,2,3;
    1,1,0.5,0.5;
    1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;
   }
   SkinWeights {
    "Bone01";
    4;
    2,3,4,5;
    0.5,0.5,1,1;
    1,0,0,0,0,1,0,0,0,0,1,0,-1,0,0,1;;
   }
  }
 }
}
)x";

// Seconds; at kFramesPerSecond the clip loops every 60 frames.
float const kClipLength = 2.0f;
// move divides the frame number by this: frame 45 is 1.5 s into the clip.
float const kFramesPerSecond = 30.0f;

// Moves values into a heap vector handed to the clip as a unique_ptr, and returns what the clip's
// adopt gives back; the tracks below keep that as their keys and values, so the clip owns the
// storage they point into.
std::vector<float> * adopt(brelix::anim_clip & clip, std::vector<float> values) {
    return clip.adopt(std::unique_ptr<std::vector<float>>(new std::vector<float>(std::move(values))));
}

// One key of a node: translation, rotation about z (a quaternion), scale 1.
void appendKey(std::vector<float> & values, float x, float angle) {
    // Ten floats, matching stride 10: translation (x, 0, 0), a quaternion whose only nonzero parts
    // are sin(angle/2) and cos(angle/2), and scale (1, 1, 1); angle 0 gives (0, 0, 0, 1).
    float const key[10] = {x, 0, 0, 0, 0, std::sin(angle / 2), std::cos(angle / 2), 1, 1, 1};
    values.insert(values.end(), key, key + 10);
}

// The animation set as the exporter writes it: the character's skeleton
// and a looping "wave" clip that bends the forearm up and back, with a
// footstep marker in its middle.
void writeAnimationSet(std::string const & path) {
    std::unique_ptr<brelix::anim_hierarchy> skeleton(new brelix::anim_hierarchy("arm"));
    // Node 0 lists node 1 as its only child; link_parents is called once the children lists are
    // complete.
    skeleton->nodes().resize(2);
    skeleton->nodes()[0].name = "Bone00";
    skeleton->nodes()[0].children = {1};
    skeleton->nodes()[1].name = "Bone01";
    skeleton->link_parents();

    std::unique_ptr<brelix::anim_clip> clip(new brelix::anim_clip);
    clip->set_length(kClipLength);
    // Three keys, at 0, 1 and 2 seconds; the first and last poses are equal, so the loop wraps
    // without a jump.
    std::vector<float> const times = {0.0f, kClipLength / 2, kClipLength};
    for (int node = 0; node < 2; ++node) {
        std::vector<float> values;
        // Bone00 bends 0, 0.3, 0 radians with no translation; Bone01 bends 0, 1.5, 0 and sits 1
        // unit along x, as its frame matrix in the X file places it.
        for (float bend : {0.0f, node ? 1.5f : 0.3f, 0.0f}) appendKey(values, node ? 1.0f : 0.0f, bend);
        brelix::anim_bundle::float_knots track;
        track.keys = adopt(*clip, times);
        track.values = adopt(*clip, values);
        // Three keys of ten floats each: thirty values.
        track.stride = 10;
        std::unique_ptr<brelix::anim_bundle> bundle(new brelix::anim_bundle);
        bundle->add_float_track("vecQuatVec", track);
        clip->add_bundle(skeleton->nodes()[node].name, std::move(bundle));
    }
    brelix::anim_bundle::string_knots markers;
    // One marker key at 1 s, midway, carrying "footstep"; stride 1 is one string a key.
    markers.keys = adopt(*clip, {kClipLength / 2});
    markers.values = clip->adopt(std::unique_ptr<std::vector<std::string>>(new std::vector<std::string>{"footstep"}));
    markers.stride = 1;
    std::unique_ptr<brelix::anim_bundle> events(new brelix::anim_bundle);
    events->add_string_track(CAnimationEvents::ANIM_CLIP_NAME, markers);
    clip->add_bundle("events", std::move(events));

    std::unique_ptr<brelix::anim_character> character(new brelix::anim_character);
    character->add_hierarchy(std::move(skeleton));
    character->add_clip("wave", std::move(clip));
    brelix::anim_character_set set;
    set.add("arm", std::move(character));
    // The parent directories are made before the writer is given a file opened in compressed mode.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    brelix::anim_writer(brelix::open_output_file(path, brelix::compressed_file)).write_set(set);
}

}  // namespace

// Implements both listener interfaces itself, so the context and the marker animator call back
// into this object; the destructor removes it from the context before it goes.
struct SampleCharacter::Impl : ILostResetListener, IMarkerEventListener {
    Impl(CLostResetContext & context, CCamera const & camera, brelix::anim_clip const & clip,
         brelix::anim_hierarchy const & hierarchy)
        : context(context),
          mesh(camera, SSkinnedMeshParams(CResourceId(std::string("arm.x")), CResourceId(std::string("skin.fx")),
                                          CResourceId(std::string("skin.dds")))),
          skeleton(hierarchy),
          animator(skeleton, clip, 1.0f, true),
          markers(clip.get_bundle("events"), CMarkerEventAnimator::TIME_LOOP, CMarkerEventAnimator::NOTIFY_EVERY_KEY,
                  CAnimationEvents::ANIM_CLIP_NAME),
          state(skeleton) {
        // The marker animator's looping time takes the clip's 2-second length, so the markers
        // repeat with the clip.
        markers.timeController().length = clip.length();
        markers.registerListener(*this);
        // The mesh's device objects are made here, on the context's device; the registration below
        // then passes it losses and resets.
        mesh.onCreateDevice(&context.device());
        context.registerListener(*this);
    }
    ~Impl() override { context.removeListener(*this); }

    void onResetDevice() override { mesh.onResetDevice(); }
    void onLostDevice() override { mesh.onLostDevice(); }
    // move sets frame before markers.process, so the logged frame is the one whose time reached
    // the marker.
    void onEvent(CMarkerEventAnimator &, float, std::string const & value) override {
        ++heard;
        con::getChannel("debug") << "marker event: " << value << " at frame " << frame << con::endl;
    }

    CLostResetContext & context;
    CSelectableSkinnedMesh mesh;
    // Declared before animator and state, which are built from it; members are initialised in
    // declaration order, not in initialiser-list order.
    CSkeleton skeleton;
    CSkeletonAnimator animator;
    CMarkerEventAnimator markers;
    CSkeletonState state;
    std::vector<int> nodeOfBone;  // skeleton node of each skin bone
    // One matrix per skin bone, filled by move and handed to each segment's beforeRender.
    std::vector<D3DXMATRIX> pose;
    int frame = 0;
    int heard = 0;
    unsigned bones = 0;
};

// Paths are relative to the working directory; the constructor's caches read chars/ and anims/,
// and the mesh asks for skin.fx and skin.dds by name.
void SampleCharacter::writeData(IDirect3DDevice9 & device) {
    sample::writeText("fx/skin.fx", skinEffect().c_str());
    sample::writeTexture(device, "tex/skin.dds", 8, 8, 0xffc09070);
    sample::writeText("chars/arm.x", kCharacter);
    writeAnimationSet("anims/arm.brl");
}

// Uses arm.brl's first character, with its first clip and first skeleton; a set lacking any of
// these throws runtime_error before Impl is made.
SampleCharacter::SampleCharacter(IDirect3DDevice9 & device, CLostResetContext & context, CCamera const & camera) {
    CBonedCharacterBundle::init(device, "chars/", "");
    CBrelixBundle::init("anims/");
    brelix::anim_character_set * set = CBrelixBundle::instance().getResourceById(CResourceId(std::string("arm.brl")));
    if (!set || set->characters().empty()) throw std::runtime_error("arm.brl holds no character");
    brelix::anim_character const & animations = *set->characters()[0].second;
    if (animations.clips().empty() || animations.hierarchies().empty())
        throw std::runtime_error("arm.brl holds no clip or no skeleton");
    mImpl = std::make_unique<Impl>(context, camera, *animations.clips()[0].second, **animations.hierarchies().begin());

    // The pose goes to the mesh in the skin's bone order.
    CBonedCharacter & character =
        *CBonedCharacterBundle::instance().getResourceById(CResourceId(std::string("arm.x")));
    // nodeOfBone[b] is the skeleton node named like skin bone b; move gives the identity to any
    // index below zero or past the state's matrices.
    for (CBonedCharacter::CBone const * bone : character.getBoneContainer())
        mImpl->nodeOfBone.push_back(mImpl->skeleton.findNode(bone->name));
    mImpl->bones = static_cast<unsigned>(mImpl->nodeOfBone.size());
    mImpl->pose.resize(mImpl->bones);
}

SampleCharacter::~SampleCharacter() = default;

// Order: the animator's update at t, the state's memorize, the copy into pose, then the markers at
// the same t.
void SampleCharacter::move(int frame) {
    Impl & c = *mImpl;
    c.frame = frame;
    // Frame 30 gives t = 1 s, the marker's key time.
    float const t = frame / kFramesPerSecond;
    c.animator.update(t);
    c.state.memorize();
    for (size_t b = 0; b < c.nodeOfBone.size(); ++b) {
        int const node = c.nodeOfBone[b];
        if (node >= 0 && static_cast<size_t>(node) < c.state.matrices().size())
            c.pose[b] = c.state.matrices()[node];
        else
            D3DXMatrixIdentity(&c.pose[b]);
    }
    c.markers.process(t);
}

unsigned SampleCharacter::render() {
    Impl & c = *mImpl;
    // Standing in the middle of the map, forty units to a model unit.
    D3DXMATRIX scale, place;
    D3DXMatrixScaling(&scale, 40, 40, 40);
    D3DXMatrixTranslation(&place, 300, 90, 320);
    // In D3DX's row-vector order, scale * place scales by 40 first, then moves the model to (300,
    // 90, 320).
    c.mesh.setWorldMatrix(scale * place);
    // The device's count of draw calls tells what it drew.
    unsigned const before = platform::statistics::drawCallsThisFrame();
    for (unsigned s = 0; s < c.mesh.getSegmentCount(); ++s) {
        // Each segment gets the whole pose and the bone count along with its index before it is
        // drawn.
        c.mesh.beforeRender(c.pose.data(), c.bones, s);
        c.mesh.renderSegment(s);
    }
    return platform::statistics::drawCallsThisFrame() - before;
}

std::string SampleCharacter::describe() const {
    return "character of " + std::to_string(mImpl->bones) + " bones in " +
           std::to_string(mImpl->mesh.getSegmentCount()) + " segment(s), " +
           std::to_string(mImpl->skeleton.nodeCount()) + " skeleton nodes";
}
