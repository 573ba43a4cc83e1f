/*
 * Runs outside programs and turns their results into values tests can compare. The wrappers build
 * an argument list and reach RunProcess, directly or through RunPython, which passes a script as
 * text. RunProcess collects both output streams, the exit code and the cost. The HarfBuzz,
 * fontconfig and Ghostscript readers then parse the printed text into structs or numbers, so they
 * depend on the exact line formats those programs print.
 */
#include "support/peers.h"

#include "support/fixtures.h"
#include "vfpaths.h"

#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

extern char** environ;

namespace vf::test {

// Spawns the child on three pipes, serves them in one poll loop until all are closed, then reaps
// it. A fourth pipe carries the launcher's report, which replaces the figures taken from wait4
// because those describe the launcher itself.
TProcessResult RunProcess(const std::vector<std::string>& aArgs, const std::string& aInput) {
  TProcessResult result;
  int in[2], out[2], err[2], cost[2];
  // Close-on-exec keeps the child from inheriting these ends; only the dup2 copies made below
  // survive the exec. Without it the child would hold the write end of its own standard input and
  // never see it end. On failure the result keeps its defaults, ExitCode -1 and no message.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC) || pipe2(cost, O_CLOEXEC))
    return result;
  // The program runs under vf-measure, which reports its own child's cost on
  // descriptor 3; without the launcher it is spawned directly.
  static const std::string kLauncher = std::string(VF_BINARY_TESTS_DIR) + "/vf-measure";
  const bool measured = access(kLauncher.c_str(), X_OK) == 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  if (measured) posix_spawn_file_actions_adddup2(&actions, cost[1], 3);
  std::vector<char*> argv;
  static char kReportFd[] = "3";
  if (measured) {
    argv.push_back(const_cast<char*>(kLauncher.c_str()));
    argv.push_back(kReportFd);
  }
  // The pointers refer to the caller's strings, which outlive the spawn call; nothing is copied
  // here.
  for (const auto& a : aArgs) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  // The p variant searches PATH, so a bare name such as "hb-shape" works when the program is
  // spawned directly.
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its copies of the child's ends: a read on out, err or cost reports end of
  // file only once every write end is closed.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  close(cost[1]);
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    close(cost[0]);
    result.Errors = "cannot start " + aArgs[0];
    return result;
  }
  size_t written = 0;
  // With no input the pipe is closed at once, so a child that reads standard input gets end of
  // file instead of waiting.
  if (aInput.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  // A finished stream gets descriptor -1, which poll skips, so the three slots keep their places.
  // Watching both outputs together keeps the child from blocking on a full error pipe while the
  // parent waits on the other.
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
  int open = 2;
  char buf[65536];
  // open counts the two output streams; the input slot is tested by its descriptor. The loop
  // therefore ends only when both outputs have ended and the input is closed.
  while (open > 0 || fds[2].fd >= 0) {
    if (poll(fds, 3, -1) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP can arrive without POLLIN when the writer closes with nothing left to read. The
      // read then returns 0 and the slot is retired; ignoring it would make the loop spin.
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
        ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n > 0) (i == 0 ? result.Output : result.Errors).append(buf, static_cast<size_t>(n));
        else {
          close(fds[i].fd);
          fds[i].fd = -1;
          --open;
        }
      }
    }
    if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(fds[2].fd, aInput.data() + written, aInput.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      // Closing the pipe is what tells the child that its input is complete. A failed write also
      // closes it, and the rest of the input is dropped. After a short write, written holds the
      // offset to go on from.
      if (n <= 0 || written == aInput.size()) {
        close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  int status = 0;
  rusage usage{};
  // A signal delivered to the test process may interrupt the wait, so it is repeated until the
  // child is reaped.
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.TermSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  // Seconds and microseconds are summed apart: 1 s user and 0 s system with 250000 and 50000
  // microseconds give 1.3.
  result.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  result.PeakResidentKB = usage.ru_maxrss;
  if (measured) {
    // The launcher ended when its child did, so its one line is complete.
    char line[128];
    // One byte is held back for the terminator that sscanf needs.
    const ssize_t n = read(cost[0], line, sizeof line - 1);
    double cpu = 0;
    long peak = 0;
    int signal = 0, execError = 0;
    if (n > 0) {
      line[n] = 0;
      // All four fields must parse, otherwise the figures from wait4 stay in place.
      if (std::sscanf(line, "%lf %ld %d %d", &cpu, &peak, &signal, &execError) == 4) {
        result.CpuSeconds = cpu;
        result.PeakResidentKB = peak;
        result.TermSignal = signal;
        // The exit status above is the launcher's, so a signal that ended its child has to
        // override it here.
        if (signal != 0) result.ExitCode = -1;
        // The launcher itself started, so rc was 0 although the program could not be executed.
        // This gives the same message as the direct spawn does.
        if (execError != 0) {
          result.ExitCode = -1;
          result.Errors = "cannot start " + aArgs[0];
        }
      }
    }
  }
  close(cost[0]);
  return result;
}

std::string DebianPython() { return "/usr/bin/python3"; }

// With -c the script's sys.argv[0] is "-c", so the first of aArgs is sys.argv[1].
TProcessResult RunPython(const std::string& aScript, const std::vector<std::string>& aArgs) {
  std::vector<std::string> args{DebianPython(), "-c", aScript};
  args.insert(args.end(), aArgs.begin(), aArgs.end());
  return RunProcess(args);
}

// A program that cannot be started has ExitCode -1 and so also returns a message. Errors come
// before standard output in it.
std::string MakeFixtureFont(const std::string& aScript, const std::vector<std::string>& aArgs, const std::string& aPath) {
  std::vector<std::string> args{DebianPython(), FixturePath(aScript)};
  args.insert(args.end(), aArgs.begin(), aArgs.end());
  args.push_back(aPath);
  const TProcessResult made = RunProcess(args);
  if (made.ExitCode == 0) return {};
  return aScript + " failed: " + made.Errors + made.Output;
}

// A missing DejaVu font and a failed build both give the empty string, so a caller cannot tell
// them apart. Version 1 is saved as "/colour1.ttf" under aFolder.
std::string MakeColourFont(const std::string& aFolder, int aVersion) {
  const std::string font = SystemFont("truetype/dejavu/DejaVuSans.ttf"),
                    out = aFolder + "/colour" + std::to_string(aVersion) + ".ttf";
  if (font.empty()) return {};
  const TProcessResult built =
      RunProcess({DebianPython(), FixturePath("sfnt_tables_peer.py"), "addcolour", font, out, std::to_string(aVersion)});
  return built.ExitCode == 0 ? out : std::string();
}

TProcessResult TtxTableDump(const std::string& aFontPath, const std::string& aTag) {
  return RunProcess({DebianPython(), "-m", "fontTools.ttx", "-q", "-t", aTag, "-o", "-", aFontPath});
}

TProcessResult LayoutTableDump(const std::string& aFontPath, const std::string& aTag) {
  return RunPython(FixtureText("fea_layout_dump.py"), {aFontPath, aTag});
}

TProcessResult NormaliseVoltLayout(const std::string& aFontPath, const std::string& aTarget) {
  return RunProcess({DebianPython(), FixturePath("volt_layout_normalise.py"), aFontPath, aTarget});
}

// The members take the order of aFonts, so a font's position there is its index in the collection.
TProcessResult MakeFontCollection(const std::string& aTarget, const std::vector<std::string>& aFonts) {
  static const char* const kScript =
      "import sys\n"
      "from fontTools.ttLib import TTFont\n"
      "from fontTools.ttLib.ttCollection import TTCollection\n"
      "c = TTCollection()\n"
      "c.fonts = [TTFont(f) for f in sys.argv[2:]]\n"
      "c.save(sys.argv[1], shareTables=True)\n";
  std::vector<std::string> args{aTarget};
  args.insert(args.end(), aFonts.begin(), aFonts.end());
  return RunPython(kScript, args);
}

namespace {

std::string CollectionMembersPeerScript() { return FixturePath("collection_members_peer.py"); }

}  // namespace

// The Python peer checks all indexes in one run, then ots-sanitize takes the members one by one
// and stops at the first failure. When everything passes, the result returned is the Python
// peer's.
TProcessResult CheckExtractedCollectionMembers(const std::string& aCollection, const std::string& aFolder,
                                               const std::string& aPrefix, const std::vector<int>& aIndexes) {
  std::vector<std::string> args{DebianPython(), CollectionMembersPeerScript(), "check", aCollection, aFolder, aPrefix};
  for (int index : aIndexes) args.push_back(std::to_string(index));
  TProcessResult result = RunProcess(args);
  if (result.ExitCode != 0) return result;
  // A single scratch output serves every member and is removed on both ways out of the loop.
  const std::string clean = aFolder + "/" + aPrefix + "sanitized.tmp";
  for (int index : aIndexes) {
    const std::string member = aFolder + "/" + aPrefix + std::to_string(index) + ".ttf";
    TProcessResult ots = RunProcess({"ots-sanitize", member, clean});
    if (ots.ExitCode != 0) {
      // Both streams are joined behind the member's path, so Errors alone tells which file failed
      // and why.
      ots.Errors = member + ": " + ots.Output + ots.Errors;
      std::filesystem::remove(clean);
      return ots;
    }
  }
  std::filesystem::remove(clean);
  return result;
}

TProcessResult HbShape(const std::string& aFontPath, const std::string& aText,
                       const std::vector<std::string>& aOptions) {
  std::vector<std::string> args{"hb-shape", "--shapers=ot", "--no-glyph-names"};
  args.insert(args.end(), aOptions.begin(), aOptions.end());
  // Text and option form one argument, so text beginning with a dash is not read as another
  // option.
  args.push_back("--text=" + aText);
  args.push_back(aFontPath);
  return RunProcess(args);
}

// Only the first output line is read. An empty run "[]" gives no glyphs, just as a failed run
// does.
std::vector<THbGlyph> HbShapeGlyphs(const std::string& aFontPath, const std::string& aText,
                                    const std::vector<std::string>& aOptions) {
  std::vector<THbGlyph> glyphs;
  const TProcessResult shaped = HbShape(aFontPath, aText, aOptions);
  if (shaped.ExitCode != 0) return glyphs;
  std::string run = shaped.Output.substr(0, shaped.Output.find('\n'));
  if (run.size() < 2 || run.front() != '[' || run.back() != ']') return glyphs;
  run = run.substr(1, run.size() - 2);
  std::istringstream items(run);
  // Each item: gid=cluster[@x,y]+advance
  for (std::string item; std::getline(items, item, '|');) {
    THbGlyph glyph;
    // stoi stops at the first character that is not part of the number. For "36=0@10,-5+600" this
    // gives Gid 36, Cluster 0, offsets 10 and -5, and advance 600; parts that are absent keep
    // their zero defaults.
    glyph.Gid = std::stoi(item);
    if (const size_t eq = item.find('='); eq != std::string::npos) glyph.Cluster = std::stoi(item.substr(eq + 1));
    if (const size_t at = item.find('@'); at != std::string::npos) {
      glyph.XOffset = std::stoi(item.substr(at + 1));
      glyph.YOffset = std::stoi(item.substr(item.find(',', at) + 1));
    }
    if (const size_t plus = item.find('+'); plus != std::string::npos) glyph.XAdvance = std::stoi(item.substr(plus + 1));
    glyphs.push_back(glyph);
  }
  return glyphs;
}

// Start lines open an entry and end lines complete it. The table name comes from the latest "start
// table" line, since lookup lines don't carry it.
std::vector<THbTraceLookup> HbShapeTrace(const std::string& aFontPath, const std::string& aText,
                                         const std::vector<std::string>& aOptions) {
  std::vector<std::string> options{"--trace"};
  options.insert(options.end(), aOptions.begin(), aOptions.end());
  const TProcessResult shaped = HbShape(aFontPath, aText, options);
  std::vector<THbTraceLookup> lookups;
  if (shaped.ExitCode != 0) return lookups;
  // "trace: start table GSUB\tbuffer: [...]", "trace: start lookup 12
  // feature 'liga'\tbuffer: [...]", "trace: end lookup 12 ...".
  std::istringstream lines(shaped.Output);
  std::string table;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("trace: ", 0) != 0) continue;
    const size_t tab = line.find("\tbuffer: ");
    if (tab == std::string::npos) continue;
    // The fixed counts are prefix lengths: 7 for "trace: ", 9 for the tab with "buffer: ", and
    // below 12, 13 and 11 for the table, start and end phrases.
    const std::string what = line.substr(7, tab - 7);
    const std::string buffer = line.substr(tab + 9);
    if (what.rfind("start table ", 0) == 0) table = what.substr(12);
    const bool start = what.rfind("start lookup ", 0) == 0, end = what.rfind("end lookup ", 0) == 0;
    if (!start && !end) continue;
    const std::string rest = what.substr(start ? 13 : 11);
    const int index = std::stoi(rest);
    if (start) {
      THbTraceLookup lookup;
      lookup.Table = table;
      lookup.Lookup = index;
      // From "12 feature 'liga'" the index is 12 and the text between the quotes is "liga".
      // Without a quote Feature stays empty.
      if (const size_t q = rest.find('\''); q != std::string::npos)
        lookup.Feature = rest.substr(q + 1, rest.find('\'', q + 1) - q - 1);
      lookup.Before = buffer;
      lookups.push_back(lookup);
    } else if (!lookups.empty() && lookups.back().Lookup == index) {
      lookups.back().After = buffer;
    }
  }
  return lookups;
}

std::string SystemFont(const std::string& aRelativePath) {
  const std::string path = "/usr/share/fonts/" + aRelativePath;
  return std::filesystem::exists(path) ? path : std::string();
}

TProcessResult CheckGlyphPropertyTable(const std::string& aFontPath, const std::string& aTablePath,
                                       const std::string& aDelimiter) {
  return RunProcess({DebianPython(), FixturePath("glyphproperties_peer.py"), aFontPath, aTablePath, aDelimiter});
}

// The variables are set through env, so they reach fc-list alone and the test process keeps its
// own environment. With no configuration file env simply runs the command.
std::vector<TFontconfigFace> FontconfigFaces(const std::string& aConfigFile) {
  std::vector<std::string> args = {"/usr/bin/env"};
  if (!aConfigFile.empty()) {
    args.push_back("FONTCONFIG_FILE=" + aConfigFile);
    args.push_back("FONTCONFIG_PATH=" + std::filesystem::path(aConfigFile).parent_path().string());
  }
  // The doubled backslashes leave \t and \n for fc-list to expand in its own format language.
  args.insert(args.end(), {"fc-list", "--format", "%{file}\\t%{index}\\t%{family[0]}\\t%{style[0]}\\t%{weight}\\t%{slant}\\t%{scalable}\\n"});
  const TProcessResult listed = RunProcess(args);
  std::vector<TFontconfigFace> faces;
  std::istringstream lines(listed.Output);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
    // File and index are required; later fields are optional because getline yields no field for
    // an empty end of line.
    if (fields.size() < 2) continue;
    TFontconfigFace face;
    face.File = fields[0];
    const int index = std::atoi(fields[1].c_str());
    // An index of 131073 is 2 * 65536 + 1, so Index is 1 and NamedInstance is true.
    face.Index = index & 0xFFFF;
    face.NamedInstance = (index >> 16) != 0;
    if (fields.size() > 2) face.Family = fields[2];
    if (fields.size() > 3) face.Style = fields[3];
    // A variable face lists a range, "[0 210]".
    const auto number = [](const std::string& aField) { return std::atoi(aField.c_str() + (aField.rfind('[', 0) == 0)); };
    // number skips a leading bracket, so "[0 210]" reads as 0 and "80" as 80.
    if (fields.size() > 4) face.Weight = number(fields[4]);
    if (fields.size() > 5) face.Slant = number(fields[5]);
    face.Scalable = fields.size() > 6 && fields[6] == "True";
    faces.push_back(face);
  }
  return faces;
}

TProcessResult PdfToText(const std::string& aPdfPath) {
  return RunProcess({"/usr/bin/pdftotext", "-layout", aPdfPath, "-"});
}

// Giving the page as both first and last limits the run to it, and -singlefile keeps the page
// number out of the file name.
TProcessResult PdfToGrayPng(const std::string& aPdfPath, const std::string& aPngPrefix, int aDpi, int aPage) {
  const std::string page = std::to_string(aPage);
  return RunProcess({"/usr/bin/pdftoppm", "-png", "-gray", "-singlefile", "-f", page, "-l", page, "-r",
                     std::to_string(aDpi), aPdfPath, aPngPrefix});
}

TProcessResult UnrtfText(const std::string& aRtfPath) {
  return RunProcess({DebianPython(), FixturePath("unrtf_text_peer.py"), aRtfPath});
}

TProcessResult GhostscriptBoundingBox(const std::vector<std::string>& aFiles) {
  // NOPAUSE and BATCH make Ghostscript go through all files and exit without waiting for a key or
  // a prompt.
  std::vector<std::string> args{"/usr/bin/gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=bbox"};
  args.insert(args.end(), aFiles.begin(), aFiles.end());
  return RunProcess(args);
}

// Reads the first such line, so output for several pages yields the first page's box. In the
// format "%%%%" matches two literal percent signs. On false, aBox may already be partly written.
bool ParseHiResBoundingBox(const std::string& aOutput, double (&aBox)[4]) {
  const size_t at = aOutput.find("%%HiResBoundingBox:");
  if (at == std::string::npos) return false;
  return std::sscanf(aOutput.c_str() + at, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &aBox[0], &aBox[1], &aBox[2],
                     &aBox[3]) == 4;
}

TProcessResult ContourInkOverlap(const std::string& aContoursPath, const std::string& aPng, const double (&aBox)[4]) {
  std::vector<std::string> args{aContoursPath, aPng};
  // The edges follow the two paths as sys.argv[3] to sys.argv[6], each with six decimals.
  for (const double edge : aBox) args.push_back(std::to_string(edge));
  return RunPython(FixtureText("vector_ink_peer.py"), args);
}

TProcessResult RsvgToEps(const std::string& aSvgPath, const std::string& aEpsPath) {
  return RunProcess({"/usr/bin/rsvg-convert", "-f", "eps", "-o", aEpsPath, aSvgPath});
}

TProcessResult RsvgToPng(const std::string& aSvgPath, const std::string& aPngPath, double aZoom) {
  char zoom[32];
  // %g writes 1 as "1" and 1.5 as "1.5", keeping six significant digits.
  std::snprintf(zoom, sizeof zoom, "%g", aZoom);
  return RunProcess({"/usr/bin/rsvg-convert", "-f", "png", "-z", zoom, "-o", aPngPath, aSvgPath});
}

TProcessResult ReverseGlyphContour(const std::string& aFont, const std::string& aTarget, const std::string& aGlyph,
                                   int aContour) {
  return RunPython(FixtureText("reverse_contour_peer.py"), {aFont, aTarget, aGlyph, std::to_string(aContour)});
}

// The notdef option keeps the outline of glyph 0, which the subsetter would otherwise empty.
TProcessResult SubsetFont(const std::string& aFont, const std::string& aTarget, const std::string& aUnicodes) {
  return RunProcess({DebianPython(), "-m", "fontTools.subset", aFont, "--output-file=" + aTarget,
                     "--unicodes=" + aUnicodes, "--notdef-outline"});
}

}  // namespace vf::test
