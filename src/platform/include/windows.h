#pragma once
// The Win32 subset the engine calls, implemented by the platform layer.
#include "platform/win32/types.h"
#include "platform/win32/errors.h"
#include "platform/win32/handles.h"
#include "platform/win32/module.h"
#include "platform/win32/timing.h"
#include "platform/win32/debug.h"
#include "platform/win32/files.h"
#include "platform/win32/sync.h"
#include "platform/win32/console.h"
#include "platform/win32/seh.h"
#include "platform/win32/monitor.h"
