// A module with both entry points whose scattering call refuses every ray, as
// a library does that could not load its table set.
#include <cstdint>
#include <cstring>

extern "C" __attribute__((visibility("default"))) std::int32_t UserScatterDefinition(double*) {
  return -1;
}

extern "C" __attribute__((visibility("default"))) std::int32_t UserParamNames(char* buffer) {
  std::strcpy(buffer, "Transmission");
  return 0;
}
