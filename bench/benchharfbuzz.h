// HarfBuzz's OpenType shaper timed on a text, the peer of the shaping
// benchmarks: the font is opened once, every iteration shapes the whole text.
#pragma once

#include <benchmark/benchmark.h>
#include <harfbuzz/hb.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace vf::bench {

// aFace is the member of a collection; aLength the text's length in code
// points (the items processed per iteration).
inline void TimeHarfBuzzShaping(benchmark::State& aState, const char* aPath, unsigned aFace, const std::string& aText,
                                size_t aLength) {
  hb_blob_t* blob = hb_blob_create_from_file(aPath);
  hb_face_t* face = hb_face_create(blob, aFace);
  hb_font_t* font = hb_font_create(face);
  hb_buffer_t* buffer = hb_buffer_create();
  const char* shapers[] = {"ot", nullptr};
  unsigned glyphs = 0;
  for (auto _ : aState) {
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, aText.data(), static_cast<int>(aText.size()), 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape_full(font, buffer, nullptr, 0, shapers);
    glyphs = hb_buffer_get_length(buffer);
    benchmark::DoNotOptimize(hb_buffer_get_glyph_positions(buffer, nullptr));
  }
  aState.counters["glyphs"] = glyphs;
  aState.SetItemsProcessed(static_cast<int64_t>(aState.iterations() * static_cast<int64_t>(aLength)));
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
}

}  // namespace vf::bench
