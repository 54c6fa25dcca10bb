// Builds a boned character from arbitrary bytes as an X file (text, binary
// or compressed; the seeds are a small text and binary character), then
// reads everything the character offers. A build may fail with an engine
// error; crashes, hangs, leaks and reads out of bounds are faults.
#include <d3dx9.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <stdexcept>

#include "engine/console/Console.h"
#include "engine/resource/BonedCharacter.h"
#include "engine/resource/xfile/BonedCharacterBuilder.h"
#include "scratch_dir.h"
#include "support/headless_device.h"

namespace {

void readAll(CBonedCharacter & character) {
    con::CChannel & channel = con::getChannel("fuzz");
    character.dumpNames(channel);
    character.dumbCombinations(channel);
    character.dumpBoneIndices(channel, true);
    character.dumpInfo(channel);
    if (!character.isValid()) return;
    volatile float sink = 0;
    for (auto const * comb : character.getBoneCombContainer())
        for (auto const * bone : comb->bones) sink = sink + bone->offsetMatrix._41;
    ID3DXMesh * mesh = character.getMeshSW();
    void * vertices = nullptr;
    if (SUCCEEDED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices))) mesh->UnlockVertexBuffer();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const * data, size_t size) {
    fuzz_scratch::Inside scratch;
    {
        std::ofstream file("character.x", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<char const *>(data), static_cast<std::streamsize>(size));
    }
    CBonedCharacterBuilder builder("character.x", *headlessDevice());
    try {
        builder.build();
    } catch (std::runtime_error const &) {
        // A mesh that does not convert leaves the build with an engine error.
    }
    if (CBonedCharacter * character = builder.takeBonedCharacter()) {
        readAll(*character);
        character->release();
    }
    return 0;
}
