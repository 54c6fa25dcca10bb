/*
 * Keeps the stored key piece in a string set up at startup, and joins it with the MD5 hex of a key
 * string to form the key material for the ciphers.
 */
#include "engine/resource/vfs/KeyMaterial.h"

#include "engine/StartupRegistrations.h"
#include "engine/resource/vfs/Md5.h"
#include "engine/resource/vfs/VFSErrors.h"

namespace vfs {

char const kDefaultStoredKeyPiece[33] = "2b3b2595dba0a75f2c325a574117bbe8";

namespace {

// Set to the default by the library's load-time sequence.
std::string & storedPiece() { return startup::storedKeyPiece; }

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

} // namespace

void setStoredKeyPiece(std::string const & piece) {
    // The whole piece is checked before it is assigned, so a refused piece leaves the setting
    // untouched.
    bool ok = piece.size() == 32;
    for (char c : piece)
        ok = ok && isLowerHex(c);
    if (!ok)
        THROW_VFS_ERROR("The stored key piece must be 32 lower-case hexadecimal digits.");
    storedPiece() = piece;
}

std::string keyMaterial(std::string const & key) {
    // The piece is read at each call, so a new piece applies only to keys set afterwards.
    return storedPiece() + md5Hex(key.data(), static_cast<int>(key.size()));
}

} // namespace vfs
