/*
 * Builds tiny CFF tables byte by byte and turns outlines from two readers into one comparable
 * form. TCharstringBuilder supplies the charstrings and DICT data that TSmallCFF::Build joins into
 * a table, whose offsets are worked out before anything is laid down. For comparisons, RunCFFPeer
 * returns the text of a Python script, ParsePeerOutlines turns it into glyphs, and
 * OutlineToPeerGlyph does the same for our outlines. Both forms store a contour as a flat list of
 * x, y and on-curve flag, which AsWritten and ComparePeerGlyphs rely on.
 */
#include "cfftestdata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "fontdata/sfnttables.h"
#include "foundation/stream.h"
#include "geometry/contour.h"
#include "outline/outlineelements.h"
#include "sfnt/cfffont.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf::test {

// Small values take one byte, v + 139. Others take byte 28 and a big-endian 16-bit integer, so 300
// becomes 28 1 44. Values outside the 16-bit range would lose their upper bits.
TCharstringBuilder& TCharstringBuilder::N(int32_t v) {
  if (v >= -107 && v <= 107) {
    fBytes.push_back(static_cast<uint8_t>(v + 139));
  } else {
    fBytes.push_back(28);
    fBytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    fBytes.push_back(static_cast<uint8_t>(v));
  }
  return *this;
}

// Two-byte operators are passed as 1200 plus their second byte: 1230 gives 12 30, while 20 stays a
// single byte.
TCharstringBuilder& TCharstringBuilder::Op(int aOperator) {
  if (aOperator >= 1200) fBytes.push_back(12);
  fBytes.push_back(static_cast<uint8_t>(aOperator % 1200));
  return *this;
}

TCharstringBuilder& TCharstringBuilder::Raw(std::initializer_list<uint8_t> aBytes) {
  fBytes.insert(fBytes.end(), aBytes);
  return *this;
}

namespace {

void Append(TBytes& aTo, const TBytes& aFrom) { aTo.insert(aTo.end(), aFrom.begin(), aFrom.end()); }

void Append32(TBytes& aTo, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) aTo.push_back(static_cast<uint8_t>(v >> s));
}

// An INDEX with four-byte offsets.
TBytes Index(const std::vector<TBytes>& aItems) {
  TBytes r{static_cast<uint8_t>(aItems.size() >> 8), static_cast<uint8_t>(aItems.size())};
  // An empty INDEX is its two-byte count alone, with neither offset size nor offsets.
  if (aItems.empty()) return r;
  r.push_back(4);
  // Offsets count from the byte before the item data, so the first is 1. Items of 3 and 1 bytes
  // give 1, 4 and 5, one offset more than there are items.
  uint32_t offset = 1;
  Append32(r, offset);
  for (const TBytes& item : aItems) Append32(r, offset += static_cast<uint32_t>(item.size()));
  for (const TBytes& item : aItems) Append(r, item);
  return r;
}

// A DICT operand in the five-byte form, so that sizes do not depend on values.
void Long(TBytes& aTo, uint32_t v) {
  aTo.push_back(29);
  Append32(aTo, v);
}

}  // namespace

TBytes TSmallCFF::Build() const {
  const TBytes names = Index(std::vector<TBytes>(static_cast<size_t>(fNames), TBytes{'T'}));
  const TBytes strings = Index({}), globals = Index(fGlobalSubrs), charStrings = Index(fCharStrings);
  const TBytes locals = fLocalSubrs.empty() ? TBytes{} : Index(fLocalSubrs);
  TBytes privateDict = fPrivate;
  if (!fLocalSubrs.empty()) {
    // The Subrs offset counts from the start of the Private DICT. The INDEX follows directly, so
    // the offset is the final DICT size: what is there plus 5 operand bytes and 1 operator. An
    // empty fPrivate gives 6.
    Long(privateDict, static_cast<uint32_t>(privateDict.size() + 6));
    privateDict.push_back(19);
  }
  // Three five-byte operands and two operators make 17. The CID part adds 19: three one-byte zeros
  // with a two-byte operator, then two five-byte operands with two-byte operators. Any change to
  // the operands below must be matched here, or every later offset shifts.
  const size_t topSize = fTopDict.size() + 17 + (fFontDicts > 0 ? 19 : 0);
  const size_t topIndexSize = 2 + 1 + 4 * (static_cast<size_t>(fTopDicts) + 1) + static_cast<size_t>(fTopDicts) * topSize;
  const size_t charStringsAt = 4 + names.size() + topIndexSize + strings.size() + globals.size();
  const size_t privateAt = charStringsAt + charStrings.size();
  TBytes top = fTopDict;
  Long(top, static_cast<uint32_t>(charStringsAt));
  top.push_back(17);
  Long(top, static_cast<uint32_t>(privateDict.size()));
  Long(top, static_cast<uint32_t>(privateAt));
  top.push_back(18);
  TBytes cid;
  if (fFontDicts > 0) {
    const size_t fdSelectAt = privateAt + privateDict.size() + locals.size();
    const size_t glyphs = fCharStrings.size();
    if (fFontDictOfGlyph.empty()) {
      // FDSelect format 3 with a single range: from glyph 0 on, Font DICT 0 is used, and the glyph
      // count closes the range.
      cid = {3, 0, 1, 0, 0, 0, static_cast<uint8_t>(glyphs >> 8), static_cast<uint8_t>(glyphs)};
    } else {
      // Format 0 has one byte per glyph, so fFontDictOfGlyph needs an entry for each charstring.
      cid = {0};
      cid.insert(cid.end(), fFontDictOfGlyph.begin(), fFontDictOfGlyph.end());
    }
    top.insert(top.end(), {139, 139, 139, 12, 30});
    // At this point cid holds just the FDSelect, so its size leads to the FDArray that is appended
    // to it afterwards.
    Long(top, static_cast<uint32_t>(fdSelectAt + cid.size()));
    top.insert(top.end(), {12, 36});
    Long(top, static_cast<uint32_t>(fdSelectAt));
    top.insert(top.end(), {12, 37});
    TBytes fontDict;
    Long(fontDict, static_cast<uint32_t>(privateDict.size()));
    Long(fontDict, static_cast<uint32_t>(privateAt));
    fontDict.push_back(18);
    // All Font DICTs share one Private DICT and its subroutines. The one picked by fEmptyFontDict
    // becomes an item of length zero, and a negative index picks none.
    std::vector<TBytes> fontDicts(static_cast<size_t>(fFontDicts), fontDict);
    if (fEmptyFontDict >= 0 && fEmptyFontDict < fFontDicts) fontDicts[static_cast<size_t>(fEmptyFontDict)].clear();
    Append(cid, Index(fontDicts));
  }
  // The order of the parts must match the sums used for the offsets above.
  TBytes r{fMajor, 0, 4, 4};
  Append(r, names);
  Append(r, Index(std::vector<TBytes>(static_cast<size_t>(fTopDicts), top)));
  Append(r, strings);
  Append(r, globals);
  Append(r, charStrings);
  Append(r, privateDict);
  Append(r, locals);
  Append(r, cid);
  return r;
}

// A "g" line opens a glyph, and "c" and "k" lines add a contour or component to the latest one.
// Other lines, such as the "top" ones, are skipped, so the peer's whole output can be passed in.
std::vector<TPeerGlyph> ParsePeerOutlines(const std::string& aText) {
  std::vector<TPeerGlyph> result;
  std::istringstream in(aText);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "g") {
      TPeerGlyph& g = result.emplace_back();
      words >> g.fIndex >> g.fName >> g.fWidth;
    } else if (kind == "c" && !result.empty()) {
      auto& c = result.back().fContours.emplace_back();
      double v;
      while (words >> v) c.push_back(v);
    } else if (kind == "k" && !result.empty()) {
      result.back().fComponents.push_back(line.substr(2));
    }
  }
  return result;
}

TPeerGlyph OutlineToPeerGlyph(int32_t aIndex, const std::string& aName, const TOutlineElements& aOutline) {
  TPeerGlyph g;
  g.fIndex = aIndex;
  g.fName = aName;
  for (int32_t e = 0; e < aOutline.Count(); ++e) {
    const TOutlineElement* element = aOutline.Items(e);
    if (const TOutlinePath* path = element->AsPath()) {
      auto& c = g.fContours.emplace_back();
      for (int32_t i = 0; i < path->Contour().Count(); ++i) {
        const TTrueTypePoint* p = path->Contour().PointNear(i, 0);
        c.insert(c.end(), {p->Coordinate.X, p->Coordinate.Y, p->OnCurve ? 1.0 : 0.0});
      }
    } else if (const TOutlineComponent* component = element->AsComponent()) {
      const TCompositeMember& m = component->Component();
      g.fComponents.push_back(std::to_string(m.GlyphIndexOrg) + " " + std::to_string(m.offsetX) + " " +
                              std::to_string(m.offsetY));
    }
  }
  return g;
}

TPeerGlyph AsWritten(const TPeerGlyph& aGlyph) {
  TPeerGlyph r = aGlyph;
  for (auto& contour : r.fContours) {
    std::vector<double> kept;
    for (size_t i = 0; i < contour.size(); i += 3) {
      const double x = std::nearbyint(contour[i]), y = std::nearbyint(contour[i + 1]);
      const size_t n = kept.size();
      // Rounding can bring two neighbouring on-curve points together: x = 10.2 and x = 9.8 at the
      // same y both become 10, and the second is dropped. Off-curve points are kept, because
      // removing one would change the curve.
      if (contour[i + 2] != 0 && n > 0 && kept[n - 1] != 0 && kept[n - 3] == x && kept[n - 2] == y) continue;
      kept.insert(kept.end(), {x, y, contour[i + 2]});
    }
    contour = kept;
  }
  return r;
}

// Returns the first difference as text, or an empty string. Only contours count; names, widths and
// components are not compared.
std::string ComparePeerGlyphs(const TPeerGlyph& aOurs, const TPeerGlyph& aPeer) {
  std::ostringstream why;
  if (aOurs.fContours.size() != aPeer.fContours.size()) {
    why << "glyph " << aPeer.fIndex << " " << aPeer.fName << ": " << aOurs.fContours.size() << " contours, peer "
        << aPeer.fContours.size();
    return why.str();
  }
  for (size_t c = 0; c < aPeer.fContours.size(); ++c) {
    const auto &a = aOurs.fContours[c], &b = aPeer.fContours[c];
    if (a.size() != b.size()) {
      why << "glyph " << aPeer.fIndex << " " << aPeer.fName << " contour " << c << ": " << a.size() / 3
          << " points, peer " << b.size() / 3;
      return why.str();
    }
    // Runs over single numbers, so the on-curve flag is checked like a coordinate, and i / 3 gives
    // the point.
    for (size_t i = 0; i < a.size(); ++i)
      if (std::fabs(a[i] - b[i]) > 1e-9) {
        why << "glyph " << aPeer.fIndex << " " << aPeer.fName << " contour " << c << " point " << i / 3 << ": "
            << a[i] << ", peer " << b[i];
        return why.str();
      }
  }
  return {};
}

std::string RunCFFPeer(const std::vector<std::string>& aArgs) {
  std::vector<std::string> args{DebianPython(), FixturePath("cff_peer.py")};
  args.insert(args.end(), aArgs.begin(), aArgs.end());
  const TProcessResult r = RunProcess(args);
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  return r.Output;
}

// A failed read is recorded as a test failure, and the bytes are returned all the same. The tag
// has four characters, including the trailing space.
TBytes ReadCFFTable(const std::string& aPath) {
  TBytes bytes;
  EXPECT_TRUE(ReadSfntTable(aPath, "CFF ", bytes)) << aPath;
  return bytes;
}

// The stream ends with this call and aBytes is often a temporary, so the font cannot depend on
// either later. Exceptions pass through to the caller, as the tests of refused tables need.
void LoadCFF(TCFFFont& aFont, const TBytes& aBytes) {
  TReadOnlyMemoryStream stream(aBytes.data(), static_cast<int64_t>(aBytes.size()));
  aFont.LoadFromStream(stream);
}

}  // namespace vf::test
