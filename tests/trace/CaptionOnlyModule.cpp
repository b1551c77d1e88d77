// A module with the caption entry point and no scattering entry point.
#include <cstdint>
#include <cstring>

extern "C" __attribute__((visibility("default"))) std::int32_t UserParamNames(char* buffer) {
  std::strcpy(buffer, "Transmission");
  return 0;
}
