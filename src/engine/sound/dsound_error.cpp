/*
 * Turns a failed DirectSound result into a logged message of the form "text (NAME: description )"
 * and throws a std::runtime_error with the same text.
 */
#include "engine/sound/dsound_error.h"
#include "engine/console/Console.h"

#include <dxerr9.h>

#include <stdexcept>

namespace directsound {

void dsound_error(long hr, std::string const & text) {
    HRESULT result = static_cast<HRESULT>(hr);
    std::string message =
        text + " (" + DXGetErrorString9A(result) + ": " + DXGetErrorDescription9A(result) + " )";
    con::getChannel("error") << message << con::endl;
    throw std::runtime_error(message);
}

}  // namespace directsound
