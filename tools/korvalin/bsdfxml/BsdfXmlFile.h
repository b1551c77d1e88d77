// An XML BSDF file ("WindowElement"), read into what a table set needs: its
// data structure, its angle basis, and each block of scattering data with its
// wavelength and direction. The numbers stay text here; KlemsMatrix and
// TensorTree read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/ToolResult.h"
#include "korvalin/bsdfxml/KlemsBasis.h"

namespace korvalin::bsdfxml {

// Files above this size are refused before they are read: the largest real
// files (tensor trees of resolution 2^7) are some tens of megabytes.
constexpr std::uintmax_t MaxBsdfXmlBytes = 256u * 1024u * 1024u;

// Texts of more '<' and '=' than this are refused before they are parsed: a
// file of one layer has some hundreds of elements and attributes, and the
// parsed document holds each in some tens of bytes.
constexpr std::size_t MaxBsdfXmlMarkup = std::size_t{1} << 18;

// One WavelengthDataBlock.
struct ScatteringBlock {
  std::string wavelength;  // "Visible", "Solar", ...
  std::string direction;   // "Transmission Front", "Reflection Back", ...
  std::string basis;       // the block's ColumnAngleBasis (or AngleBasis), may be empty
  std::string data;        // the text of its ScatteringData
  int line = 0;            // the line of the file where its ScatteringData starts
};

struct BsdfXmlFile {
  std::string name;       // the path, for messages
  std::string structure;  // IncidentDataStructure: "Columns", "Rows", "TensorTree3", ...
  std::string basisName;  // DataDefinition's AngleBasisName, may be empty
  std::vector<KlemsBand> basisBands;  // its AngleBasisBlocks, may be empty
  std::vector<ScatteringBlock> blocks;
  std::int64_t skippedBytes = 0;  // text before the first '<', skipped
};

// The file in TEXT (NAME for messages): any text before the first '<' is
// skipped; the XML must parse and hold a WindowElement with one Layer of data.
ToolResult<BsdfXmlFile> ReadBsdfXmlText(const std::string& text, const std::string& name);

// The same from a file or a pipe, refused once more than MaxBsdfXmlBytes are read.
ToolResult<BsdfXmlFile> ReadBsdfXmlFile(const std::string& path);

// "Transmission Front (Visible)" for each block, joined by ", ".
std::string BlockNames(const BsdfXmlFile& file);

// The block of a direction and wavelength (both matched without regard to
// case), or the message naming the blocks and wavelengths the file has.
ToolResult<const ScatteringBlock*> FindBlock(const BsdfXmlFile& file, const std::string& direction,
                                             const std::string& wavelength);

// True for a block of transmitted light ("Transmission Front" or "Transmission Back").
bool IsTransmission(const std::string& direction);

}  // namespace korvalin::bsdfxml
