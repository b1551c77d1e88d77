/*
 * Builds the file as a pugixml document and saves it to a string. The document holds a declaration
 * and a WindowElement in the format's namespace, followed by the given comments and fixed header
 * elements. Under the Layer come one Material and a DataDefinition whose AngleBasis has one
 * AngleBasisBlock per band. Last comes one WavelengthDataBlock, whose ScatteringData is the matrix
 * from ColumnsText, with the matrix's own basis for both rows and columns.
 */
#include "korvalin/bsdfxml/KlemsXmlWriting.h"

#include <sstream>

#include <fmt/format.h>
#include <pugixml.hpp>

namespace korvalin::bsdfxml {
namespace {

// The namespace of the format's elements.
constexpr char WindowNamespace[] = "http://windows.lbl.gov";

// Appends <name>text</name> to `parent`.
pugi::xml_node AddText(pugi::xml_node parent, const char* name, const std::string& text) {
  pugi::xml_node node = parent.append_child(name);
  node.text().set(text.c_str());
  // Returns the new node so that a caller can add attributes, as the Wavelength element does with
  // its unit.
  return node;
}

// The matrix's values in Columns order, a row of the matrix (one outgoing
// patch, every incidence) to a line.
std::string ColumnsText(const KlemsMatrix& matrix) {
  const int n = PatchCount(matrix.basis);
  // Starts with a newline so that the first row begins on its own line after the opening tag; with
  // 145 patches the text holds 145 lines of 145 values.
  std::string text = "\n";
  for (int o = 0; o < n; ++o) {
    // {:.9g} writes nine significant digits and drops trailing zeros.
    for (int i = 0; i < n; ++i) text += fmt::format("{}{:.9g}", i == 0 ? "" : " ", matrix.At(o, i));
    text += "\n";
  }
  return text;
}

}  // namespace

std::string KlemsXmlText(const KlemsMatrix& matrix, const std::string& name,
                         const std::vector<std::string>& comments) {
  pugi::xml_document document;
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  pugi::xml_node window = document.append_child("WindowElement");
  window.append_attribute("xmlns") = WindowNamespace;
  for (const std::string& comment : comments)
    window.append_child(pugi::node_comment).set_value((" " + comment + " ").c_str());
  AddText(window, "WindowElementType", "System");
  AddText(window, "FileType", "BSDF");
  pugi::xml_node layer = window.append_child("Optical").append_child("Layer");
  pugi::xml_node material = layer.append_child("Material");
  AddText(material, "Name", name);
  AddText(material, "Manufacturer", "korvalin");
  AddText(material, "DeviceType", "Other");
  pugi::xml_node definition = layer.append_child("DataDefinition");
  AddText(definition, "IncidentDataStructure", "Columns");
  pugi::xml_node basis = definition.append_child("AngleBasis");
  AddText(basis, "AngleBasisName", matrix.basis.name);
  for (const KlemsBand& band : matrix.basis.bands) {
    pugi::xml_node block = basis.append_child("AngleBasisBlock");
    // Theta is the band's centre: 0 for the pole band and 10 for Full's band from 5 to 15. {:g}
    // writes 10, not 10.000000.
    AddText(block, "Theta", fmt::format("{:g}", BandCentre(band)));
    AddText(block, "nPhis", std::to_string(band.patches));
    pugi::xml_node bounds = block.append_child("ThetaBounds");
    AddText(bounds, "LowerTheta", fmt::format("{:g}", band.lower));
    AddText(bounds, "UpperTheta", fmt::format("{:g}", band.upper));
  }
  pugi::xml_node data = layer.append_child("WavelengthData");
  AddText(data, "LayerNumber", "System");
  AddText(data, "Wavelength", "Visible").append_attribute("unit") = "Integral";
  pugi::xml_node block = data.append_child("WavelengthDataBlock");
  AddText(block, "WavelengthDataDirection", "Transmission Front");
  AddText(block, "ColumnAngleBasis", matrix.basis.name);
  AddText(block, "RowAngleBasis", matrix.basis.name);
  AddText(block, "ScatteringDataType", "BTDF");
  AddText(block, "ScatteringData", ColumnsText(matrix));
  std::ostringstream out;
  // Saved as UTF-8, with a tab for each level of indentation.
  document.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

}  // namespace korvalin::bsdfxml
