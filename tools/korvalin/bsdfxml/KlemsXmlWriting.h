// A Klems matrix written as an XML BSDF file of one layer: the basis with its
// AngleBasisBlocks, and one "Transmission Front" block at the Visible
// wavelength, its values in Columns order (k = o N + i), one row of the
// matrix to a line.
#pragma once

#include <string>
#include <vector>

#include "korvalin/bsdfxml/BsdfFunction.h"

namespace korvalin::bsdfxml {

// The text of the file: the matrix, the material's name, and each comment as
// an XML comment at the top of the WindowElement.
std::string KlemsXmlText(const KlemsMatrix& matrix, const std::string& name,
                         const std::vector<std::string>& comments);

}  // namespace korvalin::bsdfxml
