// TMemIniFile: an INI text held in memory. Sections and keys keep the order
// they were read or first written in and are found without regard to ASCII
// case; a key's value is the text after the first '=' of its line, trimmed.
// Lines before the first section, comment lines (';' or '#') and lines
// without '=' are dropped on reading. Typed reads fall back to the default
// when the key is missing or its value does not parse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vf {

class TStream;

class TMemIniFile {
public:
  TMemIniFile();
  virtual ~TMemIniFile();
  TMemIniFile(const TMemIniFile&);
  TMemIniFile& operator=(const TMemIniFile&);

  // Replaces the contents with the lines of aText (LF, CR LF or CR).
  void LoadFromText(const std::string& aText);
  // "[section]" lines followed by "key=value" lines, each ending with CR LF.
  std::string SaveToText() const;
  // Reads a UTF-8 file; a missing, unreadable or oversized (over 16 MiB) file
  // leaves the contents empty and gives false.
  bool LoadFromFile(const std::string& aFileName);
  void Clear();

  bool SectionExists(const std::string& aSection) const;
  bool ValueExists(const std::string& aSection, const std::string& aKey) const;
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(const std::string& aSection) const;

  std::string ReadString(const std::string& aSection, const std::string& aKey, const std::string& aDefault) const;
  // Decimal, or hexadecimal after "$" or "0x"; a sign is allowed for decimal.
  int64_t ReadInt64(const std::string& aSection, const std::string& aKey, int64_t aDefault) const;
  int32_t ReadInteger(const std::string& aSection, const std::string& aKey, int32_t aDefault) const;
  // An integer (true when not 0), or "true" / "false" in any case.
  bool ReadBool(const std::string& aSection, const std::string& aKey, bool aDefault) const;

  virtual void WriteString(const std::string& aSection, const std::string& aKey, const std::string& aValue);
  void WriteInteger(const std::string& aSection, const std::string& aKey, int64_t aValue);
  // Written as "1" or "0".
  void WriteBool(const std::string& aSection, const std::string& aKey, bool aValue);
  void DeleteKey(const std::string& aSection, const std::string& aKey);
  void EraseSection(const std::string& aSection);

private:
  struct TSection;
  const TSection* FindSection(const std::string& aSection) const;
  TSection& ForceSection(const std::string& aSection);
  std::vector<TSection> fSections;
};

// The INI stream routines of the project blocks. A stream holds all lines of
// an INI as UTF-16 little-endian text behind a byte-order mark; the loader
// reads from the stream's position to its end and also takes UTF-8 text
// (with or without its mark). Loading replaces the contents only once the
// whole text was read: an odd number of UTF-16 bytes or a text over 16 MiB
// raises EReadError and leaves aIni as it was.
void IniLoadFromStream(TMemIniFile& aIni, TStream& aStream);
void IniSaveToStream(const TMemIniFile& aIni, TStream& aStream);
// The same with a plain (UTF-8) text.
void IniLoadFromText(TMemIniFile& aIni, const std::string& aText);
std::string IniSaveToText(const TMemIniFile& aIni);

}  // namespace vf
