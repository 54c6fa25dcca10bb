#pragma once
// Tests of the backend seam: the backend devices get from now on, in place
// of the usual choice, and where presented frames go in place of the desktop
// (an empty function restores either).
#include "d3d9/backend.h"

#include <functional>
#include <memory>

namespace platform {
namespace d3d9 {

typedef std::function<std::unique_ptr<Backend>()> BackendFactory;
void setBackendFactory(BackendFactory factory);
void setWindowPresenter(WindowPresenter presenter);

}  // namespace d3d9
}  // namespace platform
