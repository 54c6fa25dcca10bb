#pragma once
#include <string>

// The running executable's file name without its directory and extension.
std::string get_module_name();
