// The process-wide services of the layout code, registered once before any
// feature set is used: the lookup classes of every GSUB and GPOS lookup kind
// and the feature-set optimizer. Readers of fonts call it before they build
// a feature set; calling it again does nothing.
#pragma once

namespace vf {

void RegisterLayoutServices();

}  // namespace vf
