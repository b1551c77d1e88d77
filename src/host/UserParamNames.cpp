// The caption of the library's one user parameter, for the host's editor.
#include <cstdint>
#include <cstring>

#include "base/EntryPoints.h"
#include "base/ScatterConstants.h"

// The first byte holds the parameter number on entry and the caption's first
// character on return: "Transmission" for 1, the empty string for any other.
KORVALIN_EXPORT std::int32_t UserParamNames(char* buffer) {
  using namespace korvalin;
  const unsigned char parameter = static_cast<unsigned char>(buffer[0]);
  buffer[0] = '\0';
  if (parameter == TransmissionParameterNumber)
    std::memcpy(buffer, TransmissionCaption, sizeof TransmissionCaption);
  return ResultSuccess;
}
