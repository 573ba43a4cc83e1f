// Seeds of the project readers, written by the project's own writers: whole
// project files (a small Noto font as the FONT block beside META, XPRT and
// PSET blocks) into seeds/projectfile, PSET blocks into
// seeds/projectsettings, and glyph clipboard streams of DejaVu Sans glyphs
// into seeds/glyphstream.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeprojectfile.h"
#include "project/vellumforgeprojectsettings.h"
#include "sfnt/opentypeimporter.h"

namespace {

using namespace vf;

void WriteSeed(const std::filesystem::path& aFolder, const std::string& aName, const std::vector<uint8_t>& aBytes) {
  std::filesystem::create_directories(aFolder);
  std::ofstream out(aFolder / aName, std::ios::binary);
  out.write(reinterpret_cast<const char*>(aBytes.data()), static_cast<std::streamsize>(aBytes.size()));
}

std::vector<uint8_t> SettingsBlock(bool aCustom) {
  TVellumforgeProjectSettings s;
  if (aCustom) {
    s.GuideLines().GuidelinesHorizontal().Add(700);
    s.GuideLines().GuidelinesHorizontal().Add(-200);
    s.GuideLines().GuidelinesVertical().Add(250);
    s.GuideLines().GuidelinesDiagonal().Add({10, 20}, {0, 0}, TGuideType::gtDiagonalAngle, 30);
    s.GuideLines().GuidelinesDiagonal().Add({0, 0}, {-100, 40}, TGuideType::gtDiagonalPoints, 0);
    s.Grid().SetVisible(true);
    s.Grid().SetSlanted(true);
    s.Metrics().SetLocked(true);
    s.Anchors().SetColor(0xFF00);
  }
  TMemoryStream m;
  s.SaveToStream(m);
  return m.Bytes();
}

std::vector<uint8_t> Project(TFontContainer* aFont, bool aCustomSettings) {
  TVellumforgeProjectFile file;
  file.SetRandomSeed(1);
  const std::string meta = "[Project]\nName=Seed\n";
  const std::string xprt = "[options.ttf]\nFlavour=1\n[options.woff]\nVersion=2\n";
  file.AddFileFromCallback(TBlockTagRec::FromName("META"), [&](const TBlockTagRec&, TStream& s) {
    s.WriteBuffer(meta.data(), meta.size());
    return true;
  });
  if (aFont)
    file.AddFileFromCallback(TBlockTagRec::FromName("FONT"), [&](const TBlockTagRec&, TStream& s) {
      aFont->SaveToProjectStreamEx(s);
      return true;
    });
  file.AddFileFromCallback(TBlockTagRec::FromName("XPRT"), [&](const TBlockTagRec&, TStream& s) {
    s.WriteBuffer(xprt.data(), xprt.size());
    return true;
  });
  const std::vector<uint8_t> pset = SettingsBlock(aCustomSettings);
  file.AddFileFromCallback(TBlockTagRec::FromName("PSET"), [&](const TBlockTagRec&, TStream& s) {
    s.WriteBuffer(pset.data(), pset.size());
    return true;
  });
  TMemoryStream out;
  file.SaveToStream(out);
  file.Close();
  return out.Bytes();
}

// The glyph stream a copy of the named glyphs puts on the clipboard.
std::vector<uint8_t> GlyphStream(const std::string& aFont, const std::vector<std::string>& aNames) {
  TTrueTypeFontManager manager;
  TOpenTypeImporter(manager.FontContainer()).ImportFromFile(aFont);
  for (const std::string& name : aNames) {
    const int32_t index = manager.FontContainer().GlyphIndexByName(name);
    if (index >= 0) manager.SelectedGlyphList().SetSelected(index, true);
  }
  TMemoryStream out;
  manager.WriteGlyphClipboardData(out);
  return out.Bytes();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: project_seeds <seeds folder>\n";
    return 2;
  }
  const std::filesystem::path seeds = argv[1];
  WriteSeed(seeds / "projectsettings", "default.pset", SettingsBlock(false));
  WriteSeed(seeds / "projectsettings", "custom.pset", SettingsBlock(true));
  WriteSeed(seeds / "projectfile", "nofont.vfp", Project(nullptr, false));
  const char* font = "/usr/share/fonts/truetype/noto/NotoSansLycian-Regular.ttf";
  if (std::filesystem::exists(font)) {
    TFontContainer container;
    TOpenTypeImporter importer(container);
    importer.ImportFromFile(font);
    WriteSeed(seeds / "projectfile", "lycian.vfp", Project(&container, true));
  }
  const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (std::filesystem::exists(dejavu)) {
    WriteSeed(seeds / "glyphstream", "abc.bin", GlyphStream(dejavu, {"A", "B", "C"}));
    WriteSeed(seeds / "glyphstream", "aacute.bin", GlyphStream(dejavu, {"Aacute", "A", "acutecomb"}));
  }
  return 0;
}
