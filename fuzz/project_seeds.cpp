// Seeds of the project and settings readers, written by the program's own
// writers: whole project files (a small Noto font as the FONT block beside
// META, XPRT and PSET blocks) into seeds/projectfile and seeds/projectload,
// with older projects (format 14: the font file as the FONT block, and the
// NOTE, PROP, LUTL, GLYF, ANCH and KERN blocks) into seeds/projectload, PSET
// blocks into seeds/projectsettings, glyph clipboard streams of DejaVu Sans
// glyphs into seeds/glyphstream and their contour clipboard data into
// seeds/contourstream, and the settings file, the key store and the recent
// files into seeds/appsettings, seeds/keystore and seeds/recentfiles, and
// transform scripts (every step kind together and each alone) into
// seeds/transformscript, and text samples files (the built-in samples, and
// a free edit with no sample chosen) into seeds/textsamples.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "anchorblock.h"
#include "everystep.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/streamprimitives.h"
#include "foundation/appsettings.h"
#include "foundation/recentfiles.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "platform/keystore.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeprojectfile.h"
#include "project/vellumforgeprojectsettings.h"
#include "sfnt/opentypeimporter.h"
#include "tools/textsamples.h"
#include "tools/transformoutline.h"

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

// A project of format 14: the font file itself as the FONT block, and the
// blocks only older versions wrote, made from aFont (the same font read).
std::vector<uint8_t> OlderProject(const std::vector<uint8_t>& aFontFile, TFontContainer& aFont, bool aAllBlocks) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> blocks;
  blocks.emplace_back("FONT", aFontFile);
  const std::string xprt = "[options.ttf]\npath=/home/u/fonts/old.ttf\ncomponents=0\ncontours=1\nfiles=1\n";
  blocks.emplace_back("XPRT", std::vector<uint8_t>(xprt.begin(), xprt.end()));
  // Notes in Windows-1252, or UTF-16 after its byte-order mark.
  const std::string note = aAllBlocks ? std::string("Drawn in 2009 by Z\xE9 \r\nsecond line\r\n")
                                      : std::string("\xFF\xFEo\0l\0d\0\r\0\n\0", 12);
  blocks.emplace_back("NOTE", std::vector<uint8_t>(note.begin(), note.end()));
  if (aAllBlocks) {
    TMemoryStream prop;  // the naming record of version 2: 22 names
    WriteInteger(prop, 2);
    for (int i = 0; i < 22; ++i) {
      const std::u16string name = i == 1 ? u"Lycian Old" : u"name " + std::u16string(1, char16_t(u'a' + i));
      WriteInteger(prop, static_cast<int32_t>(name.size()));
      for (char16_t c : name) WriteWord(prop, c);
    }
    blocks.emplace_back("PROP", prop.Bytes());
    // The outlines: a version, the records' end offsets, then each glyph's
    // record (no contours: kind 0).
    constexpr uint32_t cOutlineVersion = 4;
    std::vector<TMemoryStream> records(static_cast<size_t>(aFont.Count()));
    for (int32_t i = 0; i < aFont.Count(); ++i) {
      TMemoryStream& r = records[static_cast<size_t>(i)];
      TOutlineBase& outline = aFont.Items(i)->Layers().DefaultMaster()->Outline();
      const TElementContours& contours = outline.Elements().OutlineContours();
      WriteBigEndianWord(r, contours.empty() ? 0 : 1);
      if (contours.empty()) continue;
      const double box[4] = {0, -200, 600, 800};
      r.WriteBuffer(box, sizeof box);
      WriteBigEndianCardinal(r, static_cast<uint32_t>(contours.size()));
      for (const TContour* c : contours) c->SaveToProjectStream(r);
      outline.SaveHintingDataToStream(r);
      WriteByte(r, 0);
    }
    TMemoryStream lutl;
    WriteBigEndianCardinal(lutl, cOutlineVersion);
    WriteBigEndianCardinal(lutl, static_cast<uint32_t>(records.size()));
    int64_t end = 8 + 4 * static_cast<int64_t>(records.size());
    for (TMemoryStream& r : records) WriteBigEndianInteger(lutl, static_cast<int32_t>(end += r.Size()));
    for (TMemoryStream& r : records) lutl.WriteBuffer(r.Memory(), static_cast<size_t>(r.Size()));
    blocks.emplace_back("LUTL", lutl.Bytes());
    // The glyph properties of version 6.
    TMemoryStream glyf;
    WriteCardinal(glyf, 6);
    WriteCardinal(glyf, 0);
    for (int32_t i = 0; i < aFont.Count(); ++i) {
      WriteBigEndianUnicodeString(glyf, aFont.Items(i)->Name());
      WriteInteger(glyf, i % 3 == 2 ? 2 : 0);
      WriteInteger(glyf, i % 4);
      WriteInteger(glyf, i % 4 == 3 ? 2 : 0);
      for (int32_t v : {30, 600, 50, 1000}) WriteBigEndianInteger(glyf, v);
      WriteBigEndianWord(glyf, 1);
      WriteBoolean(glyf, i % 2 == 0);
      for (const char* e : {"", i == 3 ? "=uni10280" : "", ""}) WriteBigEndianUnicodeString(glyf, e);
    }
    blocks.emplace_back("GLYF", glyf.Bytes());
    // Anchors in the first entry format: a base and a mark anchor of the
    // class "top", and a cursive exit.
    test::Block anch(1);
    anch.Int(3).Entry1(1, 100, 700, 1, 0).Entry1Counted(2, 50, 500, 1, 1).Entry1(3, 30, 40, 0, 0);
    blocks.emplace_back("ANCH", anch.m.Bytes());
    TMemoryStream kern;
    aFont.GetFeatureSet().SaveToProjectStreamEx(kern);
    blocks.emplace_back("KERN", kern.Bytes());
  }
  TVellumforgeProjectFile file;
  std::vector<std::unique_ptr<TMemoryStream>> sources;
  for (const auto& [tag, data] : blocks) {
    sources.push_back(std::make_unique<TMemoryStream>(data));
    file.AddFileFromStream(TBlockTagRec::FromName(tag.c_str()), *sources.back());
  }
  file.SetRandomSeed(1);
  TMemoryStream out;
  file.SaveToStream(out);
  file.Close();
  std::vector<uint8_t> bytes = out.Bytes();
  const uint16_t format = 14;
  std::memcpy(bytes.data() + 12, &format, sizeof format);
  return bytes;
}

// The contour clipboard data of a copy of the named glyph's contours.
std::vector<uint8_t> ContourStream(TTrueTypeFontManager& aManager, const std::string& aName) {
  TMemoryStream out;
  const int32_t index = aManager.FontContainer().GlyphIndexByName(aName);
  if (index < 0) return {};
  TTrueTypeFontManager::SaveGlyphContoursToStream(
      out, aManager.FontContainer().Items(index)->Layers().DefaultMaster()->Outline().Elements());
  return out.Bytes();
}

std::vector<uint8_t> TextBytes(const std::string& aText) { return std::vector<uint8_t>(aText.begin(), aText.end()); }

// The settings file, the recent files and the key store, each as the
// program writes it: with the defaults and after some use.
void WriteSettingsSeeds(const std::filesystem::path& aSeeds) {
  TAppSettings plain;
  WriteSeed(aSeeds / "appsettings", "default.json", TextBytes(plain.SaveToJsonText()));
  TAppSettings used;
  used.Language = "de";
  used.Recents().Fonts().Force("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0);
  used.Recents().Fonts().Force("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 3);
  used.Recents().Projects().Force("/home/u/Fonts/Sample \xC3\x9C.vfp", 0);
  WriteSeed(aSeeds / "appsettings", "used.json", TextBytes(used.SaveToJsonText()));

  TRecentFiles recents;
  recents.Fonts().Force("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0);
  recents.Fonts().Force("/tmp/collection.ttc", 2);
  recents.Projects().Force(std::string(200, 'p') + ".vfp", 0);
  TMemoryStream stream;
  recents.SaveToStream(stream);
  WriteSeed(aSeeds / "recentfiles", "recents.bin", stream.Bytes());
  TMemoryStream empty;
  TRecentFiles().SaveToStream(empty);
  WriteSeed(aSeeds / "recentfiles", "empty.bin", empty.Bytes());

  const std::filesystem::path keys = aSeeds / "keystore" / "keys.json";
  std::filesystem::create_directories(keys.parent_path());
  std::filesystem::remove(keys);
  TKeyStore store(keys.string());
  const std::string window = "Software\\Quillstone\\Vellumforge\\15.0\\Position\\Main Window";
  for (const char* name : {"Left", "Top", "Width", "Height"}) store.WriteString(window, name, "120");
  store.WriteString(window, "State", "AAAA/wAAAAD9AAAAAgAAAAAAAAEs");
  store.WriteString("Software\\Quillstone\\Vellumforge\\15.0\\Toolbars", "Main", "visible");
}

// Transform scripts as the script file's writer saves them: an empty one,
// one step of every kind (none with its defaults), and each kind alone with
// its defaults.
void WriteTransformScriptSeeds(const std::filesystem::path& aSeeds) {
  const auto text = [](const TTransformProgram& aProgram) {
    const std::string saved = aProgram.SaveToText();
    return std::vector<uint8_t>(saved.begin(), saved.end());
  };
  const std::filesystem::path folder = aSeeds / "transformscript";
  WriteSeed(folder, "empty.xml", text(TTransformProgram()));
  TTransformProgram every;
  test::AddEveryStep(every);
  WriteSeed(folder, "every.xml", text(every));
  while (every.Count() > 0) {
    TTransformProgram alone;
    const std::string name = every.Items(0)->GetName();
    alone.Add(NewTransformFeature(every.Items(0)->Feature()));
    every.Remove(every.Items(0));
    WriteSeed(folder, name + ".xml", text(alone));
  }
}

// Text samples files as the test window saves them.
void WriteTextSamplesSeeds(const std::filesystem::path& aSeeds) {
  const auto bytes = [](const TTextSamples& aSamples) {
    TMemoryStream stream;
    aSamples.SaveToStream(stream);
    return stream.Bytes();
  };
  TTextSamples samples;
  samples.RebuildTextSamples();
  WriteSeed(aSeeds / "textsamples", "builtin.dat", bytes(samples));
  samples.SetItemIndex(-1);
  samples.SetCurrentTitle("Pangrams*");
  samples.SetCurrentText({"Sphinx of black quartz,", "", "judge my vow. \u20AC"});
  samples.Delete(2);
  WriteSeed(aSeeds / "textsamples", "freeedit.dat", bytes(samples));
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
  WriteSeed(seeds / "projectload", "nofont.vfp", Project(nullptr, false));
  if (std::filesystem::exists(font)) {
    TFontContainer container;
    TOpenTypeImporter importer(container);
    importer.ImportFromFile(font);
    const std::vector<uint8_t> saved = Project(&container, true);
    WriteSeed(seeds / "projectfile", "lycian.vfp", saved);
    WriteSeed(seeds / "projectload", "lycian.vfp", saved);
    std::ifstream in(font, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WriteSeed(seeds / "projectload", "older.vfp", OlderProject(file, container, true));
    WriteSeed(seeds / "projectload", "oldernote.vfp", OlderProject(file, container, false));
  }
  WriteSettingsSeeds(seeds);
  WriteTransformScriptSeeds(seeds);
  WriteTextSamplesSeeds(seeds);
  const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (std::filesystem::exists(dejavu)) {
    WriteSeed(seeds / "glyphstream", "abc.bin", GlyphStream(dejavu, {"A", "B", "C"}));
    WriteSeed(seeds / "glyphstream", "aacute.bin", GlyphStream(dejavu, {"Aacute", "A", "acutecomb"}));
    TTrueTypeFontManager manager;
    TOpenTypeImporter(manager.FontContainer()).ImportFromFile(dejavu);
    for (const char* name : {"a", "O", "Aacute", "percent"})
      WriteSeed(seeds / "contourstream", std::string(name) + ".bin", ContourStream(manager, name));
  }
  return 0;
}
