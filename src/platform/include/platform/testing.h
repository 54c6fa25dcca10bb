#pragma once
// The layer's control header for tests. Nothing in the engine includes it.
#include "platform/testing/clock.h"
#include "platform/testing/debug.h"
#include "platform/testing/modules.h"
#include "platform/testing/files.h"
#include "platform/testing/dialogs.h"
#include "platform/testing/console.h"
#include "platform/testing/crash.h"
#include "platform/testing/sync.h"
#include "platform/testing/d3d9.h"
#include "platform/testing/windows.h"
