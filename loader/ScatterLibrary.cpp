/*
 * Builds the refusal message for a module that lacks one or both named entry points.
 */
#include "ScatterLibrary.h"

namespace korvalin {

std::string MissingEntryPointsMessage(const std::string& path, bool hasScatter,
                                      bool hasParamNames) {
  std::string missing;
  if (!hasScatter) missing += std::string(" ") + ScatterEntryPointName;
  if (!hasParamNames) missing += std::string(" ") + ParamNamesEntryPointName;
  // When both are missing, both names follow, each after a space, the scatter name first.
  return path + ": not a scattering library: it does not export" + missing;
}

}  // namespace korvalin
