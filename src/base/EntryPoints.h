// The two entry points the host finds by name, as the host sees them.
#pragma once

#include <cstdint>

#include "base/Platform.h"

KORVALIN_EXPORT std::int32_t UserScatterDefinition(double* data);
KORVALIN_EXPORT std::int32_t UserParamNames(char* buffer);

namespace korvalin {

constexpr char ScatterEntryPointName[] = "UserScatterDefinition";
constexpr char ParamNamesEntryPointName[] = "UserParamNames";
constexpr char ModuleName[] = "Korvalin_48207";

// Pointer types for a host that resolves the entry points at run time.
using UserScatterDefinitionFunction = std::int32_t (*)(double* data);
using UserParamNamesFunction = std::int32_t (*)(char* buffer);

// Doubles a host allocates for the data array: up to the end of the directory text.
constexpr int DataArraySlots = 300;

}  // namespace korvalin
