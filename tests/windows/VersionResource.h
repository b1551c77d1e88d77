// The version resource of a Windows binary, read back from its file: the
// VS_VERSIONINFO block that windres writes and Explorer shows under Properties.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace korvalin::testing {

struct VersionResource {
  std::uint32_t fileVersionMs = 0;             // major << 16 | minor, from VS_FIXEDFILEINFO
  std::uint32_t fileVersionLs = 0;             // patch << 16 | build
  std::map<std::string, std::string> strings;  // FileVersion, ProductName, ...
};

// The version resource of the PE file at `path`, or nothing if it has none or
// the block is malformed.
std::optional<VersionResource> ReadVersionResource(const std::string& path);

}  // namespace korvalin::testing
