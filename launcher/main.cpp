// The launcher program: its resources and its one application object.
#include "OptionsApp.h"
#include "resource.h"

namespace {
// The resources are there before anything runs, as a compiled resource
// script's are.
bool const gResourcesRegistered = (registerLauncherResources(), true);
}  // namespace

COptionsApp theApp;
