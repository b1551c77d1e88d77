#include "korvalin/bsdfxml/BsdfXmlFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "storage/InputFileDigest.h"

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

// The bands of the AngleBasisBlocks of an AngleBasis in TEXT, or the message
// naming a block whose nPhis is missing or not a whole number.
ToolResult<std::vector<KlemsBand>> BandsOf(const pugi::xml_node& angleBasis,
                                           const std::string& text, std::size_t start,
                                           const std::string& name) {
  std::vector<KlemsBand> bands;
  for (const auto& block : Children(angleBasis, "AngleBasisBlock")) {
    const pugi::xml_node bounds = Child(block, "ThetaBounds");
    const int line = LineOfOffset(text, static_cast<std::ptrdiff_t>(start) + block.offset_debug());
    const std::string patchesText = ChildText(block, "nPhis");
    const std::string where =
        fmt::format("{}: line {}: AngleBasisBlock {}", name, line, bands.size() + 1);
    if (patchesText.empty()) return ToolError{where + " has no nPhis"};
    int patches = 0;
    const auto read =
        std::from_chars(patchesText.data(), patchesText.data() + patchesText.size(), patches);
    if (read.ec != std::errc() || read.ptr != patchesText.data() + patchesText.size())
      return ToolError{fmt::format("{} has nPhis \"{}\", not a whole number of patches", where,
                                   patchesText.substr(0, 20))};
    bands.push_back(
        {NumberOf(bounds, "LowerTheta"), NumberOf(bounds, "UpperTheta"), patches, line});
  }
  return bands;
}

// The scattering data of an element: all of its text, around any comments
// or processing instructions among it.
std::string DataTextOf(const pugi::xml_node& node) {
  std::string text;
  for (pugi::xml_node child : node.children())
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      text += child.value();
  return text;
}

// Whether the document type of DOCUMENT declares entities, which korvalin does
// not expand: their references would read as text where numbers belong.
bool DeclaresEntities(const pugi::xml_document& document) {
  for (pugi::xml_node child : document.children())
    if (child.type() == pugi::node_doctype &&
        std::string(child.value()).find("<!ENTITY") != std::string::npos)
      return true;
  return false;
}

// The count of '<' and '=' in a text: above the number of its elements and
// attributes, each of which the parsed document holds in some tens of bytes.
std::size_t MarkupCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '<') +
                                  std::count(text.begin(), text.end(), '='));
}

// Bytes read at a time.
constexpr std::size_t ReadPieceBytes = std::size_t{1} << 20;

// The message for a file of `bytes` bytes, above MaxBsdfXmlBytes.
std::string TooLargeMessage(const std::string& path, std::uintmax_t bytes) {
  return fmt::format("{}: {} bytes, above the {} MB korvalin reads of an XML BSDF file", path,
                     bytes, MaxBsdfXmlBytes / (1024 * 1024));
}

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The message for two blocks of the same direction and wavelength, which make
// a file ambiguous; empty if there are none.
std::string BlockReadTwice(const BsdfXmlFile& file) {
  for (std::size_t a = 0; a < file.blocks.size(); ++a)
    for (std::size_t b = a + 1; b < file.blocks.size(); ++b) {
      const ScatteringBlock& first = file.blocks[a];
      const ScatteringBlock& second = file.blocks[b];
      if (Lowered(first.direction) == Lowered(second.direction) &&
          Lowered(first.wavelength) == Lowered(second.wavelength))
        return fmt::format(
            "{}: lines {} and {}: two blocks {} ({}); the file does not say which one holds the "
            "data",
            file.name, first.line, second.line, second.direction, second.wavelength);
    }
  return {};
}

}  // namespace

ToolResult<BsdfXmlFile> ReadBsdfXmlText(const std::string& text, const std::string& name) {
  BsdfXmlFile file;
  file.name = name;
  const std::size_t start = text.find('<');
  if (start == std::string::npos) return ToolError{fmt::format("{}: no XML in the file", name)};
  file.skippedBytes = static_cast<std::int64_t>(start);
  if (const std::size_t markup = MarkupCount(text); markup > MaxBsdfXmlMarkup)
    return ToolError{fmt::format(
        "{}: {} '<' and '=' (elements and attributes), above the {} korvalin reads of an XML BSDF "
        "file (a file of one layer has some hundreds)",
        name, markup, MaxBsdfXmlMarkup)};
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(
      text.data() + start, text.size() - start, pugi::parse_default | pugi::parse_doctype);
  if (!parsed)
    return ToolError{fmt::format("{}: line {}: not well-formed XML: {}", name,
                                 LineOfOffset(text, start + parsed.offset), parsed.description())};
  if (DeclaresEntities(document))
    return ToolError{fmt::format(
        "{}: its DOCTYPE declares entities (<!ENTITY ...>); korvalin reads XML BSDF files "
        "without them",
        name)};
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
  auto bands = BandsOf(angleBasis, text, start, name);
  if (!bands) return ToolError{bands.error()};
  file.basisBands = std::move(bands).value();
  for (const auto& data : Children(layer, "WavelengthData")) {
    const std::string wavelength = ChildText(data, "Wavelength");
    for (const auto& block : Children(data, "WavelengthDataBlock")) {
      const pugi::xml_node scattering = Child(block, "ScatteringData");
      std::string basis = ChildText(block, "ColumnAngleBasis");
      if (basis.empty()) basis = ChildText(block, "AngleBasis");
      file.blocks.push_back({wavelength, ChildText(block, "WavelengthDataDirection"), basis,
                             DataTextOf(scattering),
                             LineOfOffset(text, start + scattering.offset_debug())});
    }
  }
  if (file.blocks.empty())
    return ToolError{fmt::format("{}: no WavelengthDataBlock in the file", name)};
  if (const std::string twice = BlockReadTwice(file); !twice.empty()) return ToolError{twice};
  return file;
}

ToolResult<BsdfXmlFile> ReadBsdfXmlFile(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error) return ToolError{fmt::format("{}: cannot be read: {}", path, error.message())};
  // A regular file's size refuses a large one at once; the bytes read are
  // counted all the same, for a file that grows while it is read and for a pipe.
  std::string text;
  if (std::filesystem::is_regular_file(status)) {
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    if (error) return ToolError{fmt::format("{}: cannot be read: {}", path, error.message())};
    if (bytes > MaxBsdfXmlBytes) return ToolError{TooLargeMessage(path, bytes)};
    text.reserve(static_cast<std::size_t>(bytes) + 1);
  }
  DigestedInput in(path);
  if (!in.IsOpen())
    return ToolError{fmt::format("{}: cannot be read: {}", path, std::strerror(errno))};
  constexpr auto most = static_cast<std::size_t>(MaxBsdfXmlBytes);
  while (in.Stream() && text.size() <= most) {
    const std::size_t had = text.size();
    const std::size_t piece = std::min(ReadPieceBytes, most + 1 - had);
    text.resize(had + piece);
    in.Stream().read(text.data() + had, static_cast<std::streamsize>(piece));
    text.resize(had + static_cast<std::size_t>(in.Stream().gcount()));
  }
  if (text.size() > most)
    return ToolError{fmt::format("{}: more than {} bytes read, above the {} MB korvalin reads of "
                                 "an XML BSDF file",
                                 path, MaxBsdfXmlBytes, MaxBsdfXmlBytes / (1024 * 1024))};
  if (in.Stream().bad()) return ToolError{fmt::format("{}: cannot be read", path)};
  return ReadBsdfXmlText(text, path);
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
