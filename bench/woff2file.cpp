// The WOFF2 writer in a process of its own, for bench_woff to time and
// measure the way it does woff2_compress: woff2file IN OUT converts the
// font file IN into the WOFF2 file OUT.
#include <cstdio>
#include <exception>

#include "sfnt/woffexport.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: woff2file IN OUT.woff2\n");
    return 2;
  }
  try {
    vf::TWOFFExporter exporter;
    exporter.LoadTTFFromFile(argv[1]);
    exporter.SaveWOFFToFileWoff2(argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "woff2file: %s\n", e.what());
    return 1;
  }
  return 0;
}
