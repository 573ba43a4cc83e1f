// Extracting the members of a font collection into single font files: the
// member list read from the collection, then every member written as a font
// file into a scratch folder.
#include <filesystem>

#include "fuzzinput.h"
#include "sfnt/truetypecollection.h"

VF_FUZZ_TARGET(collectionextract)(const uint8_t* aData, size_t aSize) {
  static const vf::fuzz::TScratchFolder scratch("collectionextract");
  const std::string folder = scratch.fPath + "/members/";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  vf::TReadOnlyMemoryStream s(aData, static_cast<int64_t>(aSize));
  return vf::fuzz::Read([&] {
    vf::TTrueTypeCollection collection;
    collection.IsInstalledFont = [](const std::string&) { return false; };
    collection.ExtractFontInfoFromStream(s);
    for (int i = 0; i < collection.TheGeneralFontInfoList.Count(); ++i)
      collection.TheGeneralFontInfoList.GetGeneralFontInfo(i).Selected = true;
    s.SetPosition(0);
    collection.SaveExtractedTrueTypeFontsToFileFromStream(s, folder, "member");
  });
}
