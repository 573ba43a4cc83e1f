// A whole project file opened as the editor opens it: the container, its
// META, XPRT and PSET blocks, the FONT block (the font model's own block, or
// before format 15 a font file read by the importer) and the blocks of older
// projects (NOTE, PROP, LUTL, GLYF, ANCH and KERN) into the font and the
// project. A newer file is read on, so the blocks behind the question are
// reached too.
#include "font/fontcontainer.h"
#include "fuzzinput.h"
#include "project/vellumforgeproject.h"
#include "project/vellumforgeprojectfile.h"

VF_FUZZ_TARGET(projectload)(const uint8_t* aData, size_t aSize) {
  static const bool answered = [] {
    vf::SetNewerProjectVersionHandler([](const vf::TNewerProjectVersionQuestion&) { return vf::TMsgDlgBtn::mbNo; });
    return true;
  }();
  (void)answered;
  static const vf::fuzz::TScratchFolder scratch("projectload");
  const std::string file = scratch.WriteFile("project.vfp", aData, aSize);
  return vf::fuzz::Read([&] {
    vf::TFontContainer font;
    vf::TVellumforgeProject project(&font);
    project.SetFileName(file);
    project.LoadFromFile();
  });
}
