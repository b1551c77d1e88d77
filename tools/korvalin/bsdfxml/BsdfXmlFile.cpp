#include "korvalin/bsdfxml/BsdfXmlFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <pugixml.hpp>

namespace korvalin::bsdfxml {
namespace {

// The name of an element without its namespace prefix.
std::string LocalName(const pugi::xml_node& node) {
  const std::string name = node.name();
  const std::size_t colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

// The first child element with this local name, or an empty node.
pugi::xml_node Child(const pugi::xml_node& node, const char* name) {
  for (pugi::xml_node child : node.children())
    if (child.type() == pugi::node_element && LocalName(child) == name) return child;
  return {};
}

// Every child element with this local name.
std::vector<pugi::xml_node> Children(const pugi::xml_node& node, const char* name) {
  std::vector<pugi::xml_node> found;
  for (pugi::xml_node child : node.children())
    if (child.type() == pugi::node_element && LocalName(child) == name) found.push_back(child);
  return found;
}

// The text of an element with surrounding white space removed.
std::string TrimmedText(const pugi::xml_node& node) {
  std::string text = node.child_value();
  if (text.empty()) text = node.text().get();
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The text of a child element, trimmed; empty when there is none.
std::string ChildText(const pugi::xml_node& node, const char* name) {
  return TrimmedText(Child(node, name));
}

// The line (from 1) of byte OFFSET of TEXT.
int LineOfOffset(const std::string& text, std::ptrdiff_t offset) {
  offset = std::clamp<std::ptrdiff_t>(offset, 0, static_cast<std::ptrdiff_t>(text.size()));
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + offset, '\n'));
}

// A number of an AngleBasisBlock's element, or NaN.
double NumberOf(const pugi::xml_node& node, const char* name) {
  const std::string text = ChildText(node, name);
  if (text.empty()) return std::nan("");
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return *end == '\0' ? value : std::nan("");
}

// The bands of the AngleBasisBlocks of an AngleBasis.
std::vector<KlemsBand> BandsOf(const pugi::xml_node& angleBasis) {
  std::vector<KlemsBand> bands;
  for (const auto& block : Children(angleBasis, "AngleBasisBlock")) {
    const pugi::xml_node bounds = Child(block, "ThetaBounds");
    const double patches = NumberOf(block, "nPhis");
    bands.push_back({NumberOf(bounds, "LowerTheta"), NumberOf(bounds, "UpperTheta"),
                     std::isfinite(patches) && patches >= 0 && patches < 1e6
                         ? static_cast<int>(patches)
                         : -1});
  }
  return bands;
}

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

ToolResult<BsdfXmlFile> ReadBsdfXmlText(const std::string& text, const std::string& name) {
  BsdfXmlFile file;
  file.name = name;
  const std::size_t start = text.find('<');
  if (start == std::string::npos) return ToolError{fmt::format("{}: no XML in the file", name)};
  file.skippedBytes = static_cast<std::int64_t>(start);
  pugi::xml_document document;
  const pugi::xml_parse_result parsed =
      document.load_buffer(text.data() + start, text.size() - start, pugi::parse_default);
  if (!parsed)
    return ToolError{fmt::format("{}: line {}: not well-formed XML: {}", name,
                                 LineOfOffset(text, start + parsed.offset), parsed.description())};
  const pugi::xml_node window = Child(document, "WindowElement");
  if (!window)
    return ToolError{fmt::format("{}: no WindowElement: not an XML BSDF file", name)};
  std::vector<pugi::xml_node> layers;
  for (const auto& layer : Children(Child(window, "Optical"), "Layer"))
    if (Child(layer, "WavelengthData")) layers.push_back(layer);
  if (layers.empty())
    return ToolError{fmt::format("{}: no Optical/Layer with WavelengthData", name)};
  if (layers.size() > 1)
    return ToolError{fmt::format(
        "{}: {} layers with data; korvalin reads files of one layer (the system's)", name,
        layers.size())};
  const pugi::xml_node layer = layers[0];
  const pugi::xml_node definition = Child(layer, "DataDefinition");
  file.structure = ChildText(definition, "IncidentDataStructure");
  const pugi::xml_node angleBasis = Child(definition, "AngleBasis");
  file.basisName = ChildText(angleBasis, "AngleBasisName");
  file.basisBands = BandsOf(angleBasis);
  for (const auto& data : Children(layer, "WavelengthData")) {
    const std::string wavelength = ChildText(data, "Wavelength");
    for (const auto& block : Children(data, "WavelengthDataBlock")) {
      const pugi::xml_node scattering = Child(block, "ScatteringData");
      std::string basis = ChildText(block, "ColumnAngleBasis");
      if (basis.empty()) basis = ChildText(block, "AngleBasis");
      file.blocks.push_back({wavelength, ChildText(block, "WavelengthDataDirection"), basis,
                             scattering.child_value(),
                             LineOfOffset(text, start + scattering.offset_debug())});
    }
  }
  if (file.blocks.empty())
    return ToolError{fmt::format("{}: no WavelengthDataBlock in the file", name)};
  return file;
}

ToolResult<BsdfXmlFile> ReadBsdfXmlFile(const std::string& path) {
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(path, error);
  if (error) return ToolError{fmt::format("{}: cannot be read: {}", path, error.message())};
  if (bytes > MaxBsdfXmlBytes)
    return ToolError{fmt::format("{}: {} bytes, above the {} MB korvalin reads of an XML BSDF file",
                                 path, bytes, MaxBsdfXmlBytes / (1024 * 1024))};
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in.good() && !in.eof()) return ToolError{fmt::format("{}: cannot be read", path)};
  return ReadBsdfXmlText(text.str(), path);
}

std::string BlockNames(const BsdfXmlFile& file) {
  std::vector<std::string> names;
  for (const auto& block : file.blocks)
    names.push_back(fmt::format("{} ({})", block.direction, block.wavelength));
  return fmt::format("{}", fmt::join(names, ", "));
}

ToolResult<const ScatteringBlock*> FindBlock(const BsdfXmlFile& file, const std::string& direction,
                                             const std::string& wavelength) {
  for (const auto& block : file.blocks)
    if (Lowered(block.direction) == Lowered(direction) &&
        Lowered(block.wavelength) == Lowered(wavelength))
      return &block;
  return ToolError{fmt::format("{}: no block \"{}\" at wavelength \"{}\"; the file has: {}",
                               file.name, direction, wavelength, BlockNames(file))};
}

bool IsTransmission(const std::string& direction) {
  return Lowered(direction).rfind("transmission", 0) == 0;
}

}  // namespace korvalin::bsdfxml
