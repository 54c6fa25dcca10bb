#pragma once
// Character files made from scratch by the tests' own writer, a device to
// build them on, and what a built character is expected to hold.
#include "support/channel_capture.h"
#include "support/device_fixture.h"
#include "support/temp_dir.h"
#include "support/xfile_writer.h"

#include "engine/resource/BonedCharacter.h"
#include "engine/resource/xfile/BonedCharacterBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace chartest {

using xwrite::Object;

// Drops the character's reference at the end of a test, before the device goes.
struct CharacterRelease {
    void operator()(CBonedCharacter * c) const {
        if (c) c->release();
    }
};
typedef std::unique_ptr<CBonedCharacter, CharacterRelease> CharacterPtr;

inline std::string boneName(int k) {
    char name[16];
    std::snprintf(name, sizeof name, "Bone%02d", k);
    return name;
}

// A strip of quads along x, vertex column c (two vertices, y 0 and 1) held
// by bone c % bones with weight 0.625 and bone (c + 1) % bones with 0.375:
// each face reaches three bones. Bone k's offset is a move of -k along x.
struct Strip {
    explicit Strip(int boneCount, int columns = 0) : bones(boneCount) {
        int const count = columns ? columns : boneCount + 1;
        for (int c = 0; c < count; ++c)
            for (int y = 0; y < 2; ++y) vertices.push_back({static_cast<float>(c), static_cast<float>(y), 0.0f});
        for (int c = 0; c + 1 < count; ++c) {
            uint32_t a = 2 * c, b = 2 * c + 1, d = 2 * c + 2, e = 2 * c + 3;
            faces.push_back({a, b, e});
            faces.push_back({a, e, d});
        }
        for (int k = 0; k < boneCount; ++k) {
            xwrite::Bone bone;
            bone.name = boneName(k);
            bone.offset = xwrite::translation(-static_cast<float>(k), 0, 0);
            skin.push_back(bone);
        }
        for (int c = 0; c < count; ++c)
            for (int y = 0; y < 2; ++y) {
                uint32_t const v = 2 * c + y;
                skin[c % bones].vertices.push_back(v);
                skin[c % bones].weights.push_back(0.625f);
                skin[(c + 1) % bones].vertices.push_back(v);
                skin[(c + 1) % bones].weights.push_back(0.375f);
            }
    }

    Object mesh(std::string const & name = "body") const { return xwrite::mesh(name, vertices, faces, skin); }

    // Bone weights of the vertex at a position, as the file gives them.
    std::map<std::string, float> weightsAt(float x) const {
        int const c = static_cast<int>(x + 0.5f);
        return {{boneName(c % bones), 0.625f}, {boneName((c + 1) % bones), 0.375f}};
    }

    int bones;
    std::vector<xwrite::Vertex> vertices;
    std::vector<std::vector<uint32_t>> faces;
    std::vector<xwrite::Bone> skin;
};

// Scene_Root { identity; a chain of named bone frames, each moved 1 along
// x; Helper (names no bone); Body { its matrix; an unnamed frame holding
// the mesh, a matrix that is ignored there, and a named frame } }.
inline std::vector<Object> characterFile(Strip const & strip) {
    Object chain = xwrite::frame(boneName(strip.bones - 1), {xwrite::frameMatrix(xwrite::translation(1, 0, 0))});
    for (int k = strip.bones - 2; k >= 0; --k)
        chain = xwrite::frame(boneName(k), {xwrite::frameMatrix(xwrite::translation(1, 0, 0)), chain});
    Object unnamed = xwrite::frame("", {strip.mesh(), xwrite::frameMatrix(xwrite::translation(9, 9, 9)),
                                        xwrite::frame("InUnnamed")});
    Object body = xwrite::frame("Body", {xwrite::frameMatrix(xwrite::translation(0, 0, 7)), unnamed});
    Object helper = xwrite::frame("Helper", {xwrite::frameMatrix(xwrite::translation(0, 5, 0))});
    return {xwrite::frame("Scene_Root", {xwrite::frameMatrix(xwrite::translation(0, 0, 0)), chain, helper, body})};
}

class CharacterTest : public d3dtest::DeviceTest {
protected:
    // Builds from a file on disk.
    CharacterPtr buildFile(std::string const & content, std::string const & name = "character.x") {
        std::string const path = dir.write(name, content);
        CBonedCharacterBuilder builder(path, *device);
        builder.build();
        return CharacterPtr(builder.takeBonedCharacter());
    }
    CharacterPtr buildText(std::vector<Object> const & objects) { return buildFile(xwrite::textFile(objects)); }
    CharacterPtr buildBinary(std::vector<Object> const & objects) { return buildFile(xwrite::binaryFile(objects)); }

    TempDir dir;
};

// The frames under a frame, by name, in pre-order.
inline std::vector<CBonedCharacter::CFrame const *> framesUnder(CBonedCharacter::CFrame const & frame) {
    std::vector<CBonedCharacter::CFrame const *> out;
    for (auto const * child : frame.children) {
        out.push_back(child);
        auto more = framesUnder(*child);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

inline std::vector<std::string> childNames(CBonedCharacter::CFrame const & frame) {
    std::vector<std::string> out;
    for (auto const * child : frame.children) out.push_back(child->name);
    return out;
}

}  // namespace chartest
