#pragma once
// COM basics: IUnknown and the interface declaration macros.
#include "unknwn.h"
