// The item tree of a Glyphs source: one TGlyphsItem per dictionary entry,
// list element or plain value, as the parser read them, in file order (keys
// need not be unique). The import reads the source only through these items
// and their typed readers.
//
// Storage. The items of a tree and their lists of children live in the
// store (an arena that frees only all at once) of the item that owns the tree: a root
// item (made on its own), or an item given a store of its own (OwnStore),
// whose subtree is then freed all together when it is cleared. Clearing any
// other item destroys its children; their memory goes with its owner's.
//
// Readers. Every keyed reader finds the first child with exactly that key;
// a needed key that is missing raises EInternalParserError ("Key %s not found
// in %s. (%s)" with the owner's path and description, or "Key %s not found."
// for the root). A value that does not convert raises EConvertError with the
// value (cut short when long) in the message. Numbers are refused when they
// are not finite.
#pragma once

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "fontdata/tag.h"
#include "foundation/objectex.h"

namespace vf {

class TGlyphsItem;
class TGlyphsToken;

// Where a tree's items and their lists of children live (see Storage).
using TGlyphsItemStore = std::pmr::monotonic_buffer_resource;

// The largest coordinate magnitude a source may hold.
inline constexpr double kMaxGlyphsCoordinate = 1e9;
class TVariationAxes;
class TVarCoordinates;

class TGlyphsItems : public TObjectEx {
public:
  explicit TGlyphsItems(TGlyphsItem* aParent) : fParent(aParent) {}
  std::string ClassName() const override { return "TGlyphsItems"; }
  TExceptionClass ExceptionClass() const override;

  // The item that owns the list.
  TGlyphsItem* Parent() const { return fParent; }
  int Count() const { return static_cast<int>(fCount); }
  // Raises std::out_of_range outside 0..Count-1.
  TGlyphsItem& operator[](int aIndex) const;
  TGlyphsItem* const* begin() const { return fItems; }
  TGlyphsItem* const* end() const { return fItems + fCount; }
  // Destroys every item (their memory stays in the store).
  void Clear();
  // Appends aItem, which lives in aStore, growing the list there.
  TGlyphsItem& Add(TGlyphsItem* aItem, TGlyphsItemStore& aStore);

  // The first child with exactly aKey, marked found.
  bool Find(std::string_view aKey, TGlyphsItem*& aItem) const;
  TGlyphsItem* Find(std::string_view aKey) const {
    TGlyphsItem* item = nullptr;
    return Find(aKey, item) ? item : nullptr;
  }
  // Raises the key error when missing.
  TGlyphsItem& Needed(std::string_view aKey) const;
  const std::string& ValueAsText(std::string_view aKey) const;
  std::string ValueAsTextDef(std::string_view aKey, const std::string& aDefault) const;
  TTag ValueAsTag(std::string_view aKey) const;
  int32_t ValueAsInteger(std::string_view aKey) const;
  int32_t ValueAsIntegerDef(std::string_view aKey, int32_t aDefault) const;
  // The found child's coordinates; without one, 100 for the first two used
  // axes and 0 for the others.
  bool ValueAsCoordinates(std::string_view aKey, const TVariationAxes& aVariationAxes,
                          TVarCoordinates& aCoordinates) const;

private:
  TGlyphsItem* fParent;  // not owned
  // In the owner's store; the list is made anew there, twice as long, when full.
  TGlyphsItem** fItems = nullptr;
  uint32_t fCount = 0, fCapacity = 0;
};

class TGlyphsItem : public TObjectEx {
public:
  explicit TGlyphsItem(TGlyphsItems* aParent);
  ~TGlyphsItem() override;
  TGlyphsItem(const TGlyphsItem&) = delete;
  TGlyphsItem& operator=(const TGlyphsItem&) = delete;
  std::string ClassName() const override { return "TGlyphsItem"; }

  // The entries of a dictionary or the elements of a list; empty for a
  // plain value.
  TGlyphsItems& Children();
  const TGlyphsItems& Children() const;
  int ChildCount() const;
  // The list that holds this item; nullptr for the root.
  TGlyphsItems* Parent() const { return fParent; }
  const std::string& Key() const { return fKey; }
  // The plain value (a word, or a quoted text without its quotes); reading
  // it marks the item found.
  const std::string& Value();
  void SetValue(std::string aValue) { fValue = std::move(aValue); }
  bool Found() const { return fFound; }
  void MarkFound() { fFound = true; }
  // Where the entry or element began; 0 for the root.
  int32_t Line() const { return fLine; }
  int32_t Col() const { return fCol; }
  // "(line, column) " for an item with a position.
  std::string Debug() const;
  // Debug, a blank, the key, "-> " and the value, after "[#] " when found.
  std::string Info() const;
  // The keys from the root down joined by " -> ".
  std::string Path() const;

  // Frees every child.
  void Clear();
  // A new last child with that key, at aToken's position when given.
  TGlyphsItem& AddChild(std::string aKey, const TGlyphsToken* aToken);
  // From now on the item keeps its children in a store of its own, which
  // Clear frees (see Storage).
  void OwnStore();

  // --- the value readers
  int32_t ValueAsInteger();
  int32_t ValueAsIntegerDef();  // 0 for an empty value
  bool TryValueAsInteger(int32_t& aValue);
  // Hexadecimal digits without a prefix ("0041" is 65).
  int32_t ValueAsHex();
  double ValueAsFloat();
  bool TryValueAsFloat(double& aValue);
  // The number rounded to an integer, halves to even.
  int32_t ValueAsRounded();
  bool ValueAsBoolean();  // exactly "1"
  TTag ValueAsTag();      // the first four characters
  TTag KeyAsTag();
  double KeyAsFloat();
  // The children's integers as bit numbers of a 32-bit set (others ignored).
  uint32_t ValueAsBits();
  // Two integers (grey, alpha) or four (red, green, blue, alpha) as a colour
  // with alpha in the top byte; opaque black for any other count.
  TAlphaColor ValueAsColor();
  // "yyyy-mm-dd hh:nn:ss" (a time zone after it is not evaluated) as
  // seconds since 1904-01-01.
  int64_t ValueAsDate();
  std::string ValueAsMetric(const std::string& aGlyphName, bool aFlag);
  // The text between a leading "{" and a trailing "}", else empty.
  std::string ValueUncurled();
  // The integers of the first ten children when there are at least ten,
  // else all zero.
  TPanose AsPanose();
  // The children as coordinates; false, with every used axis at 0, when
  // their count is not the number of used axes.
  bool TryValueAsCoordinates(const TVariationAxes& aVariationAxes, TVarCoordinates& aCoordinates);

private:
  // The store the children go to: the own one (made with the first child
  // of an item that has no owner) or the owner's.
  TGlyphsItemStore& Store();

  TGlyphsItems* fParent;
  TGlyphsItems fChildren{this};
  TGlyphsItemStore* fStore = nullptr;  // the own one or the owner's
  std::unique_ptr<TGlyphsItemStore> fOwnStore;
  std::string fKey;
  std::string fValue;
  int32_t fLine = 0, fCol = 0;
  bool fFound = false;
};

}  // namespace vf
