#pragma once
// Key material of enciphered volumes: a stored piece of 32 lower-case
// hexadecimal digits, which is a setting of the library, followed by the
// MD5 of the key string the game gives the volume cache. A volume reads
// back only under the same stored piece and key string that enciphered it.
// Neither part is ever logged.
#include <string>

namespace vfs {

// The stored piece used when the game sets none.
extern char const kDefaultStoredKeyPiece[33];

// Replaces the stored piece for every key set from now on (streams keyed
// earlier keep their tables). Anything but 32 lower-case hexadecimal digits
// is refused with EVFSError and leaves the setting as it was. The setting is
// a process-wide string of the library, destroyed at exit; the game sets it
// on its main thread before opening volumes. Tests set the default back.
void setStoredKeyPiece(std::string const & piece);

// The 64 characters of key material for a key string: stored piece + md5Hex(key).
std::string keyMaterial(std::string const & key);

} // namespace vfs
