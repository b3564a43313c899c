// The plan of the vector loop for the first pass of a resampling (see
// ResamplePlan in PixelLoops.h): made once for a picture's rows.
#include "norrik/imaging/PixelLoops.h"

#include <array>
#include <map>

namespace norrik::imaging::detail {

void BuildResamplePlan(const int* first, const int* count, const uint32_t* weights, const size_t* start, int width,
                       int srcWidth, ResamplePlan& plan) {
  plan = ResamplePlan{};
  plan.pairs.assign(static_cast<size_t>(width) * 16, 0);
  for (int x = 0; x < width; ++x) {
    if (count[x] > 2) continue;
    const uint32_t w0 = weights[start[x]], w1 = count[x] == 2 ? weights[start[x] + 1] : 0;
    int16_t* p = plan.pairs.data() + static_cast<size_t>(x) * 16;
    for (int c = 0; c < 3; ++c) {
      p[2 * c] = static_cast<int16_t>(w0 & 255);
      p[2 * c + 1] = static_cast<int16_t>(w1 & 255);
      p[8 + 2 * c] = static_cast<int16_t>(w0 >> 8);
      p[8 + 2 * c + 1] = static_cast<int16_t>(w1 >> 8);
    }
  }
  const long rowBytes = 3L * srcWidth;
  // The runs of three outputs from four source pixels. A run reads 16
  // bytes from 12 r and writes values 9 r to 9 r + 11.
  bool same = width >= 3;
  for (int i = 0; i < 3 && same; ++i) {
    same = first[i] == i && count[i] <= 2;
    if (!same) break;
    const uint32_t w0 = weights[start[i]], w1 = count[i] == 2 ? weights[start[i] + 1] : 0;
    same = (w0 & 255) == 0 && (w1 & 255) == 0;
    for (int c = 0; c < 3; ++c) {
      const int v = 3 * i + c;  // values 0 to 8
      plan.runWeights[v / 8][v % 8] = static_cast<int16_t>(w0 >> 8);
      plan.runWeights[2 + v / 8][v % 8] = static_cast<int16_t>(w1 >> 8);
    }
  }
  int runs = 0;
  for (; same && 3 * runs + 2 < width; ++runs) {
    if (12L * runs + 16 > rowBytes || 9L * (runs + 1) + 3 > 3L * width) break;
    bool run = true;
    for (int i = 0; i < 3 && run; ++i) {
      const int x = 3 * runs + i;
      run = first[x] == 4 * runs + i && count[x] == count[i];
      for (int k = 0; k < count[i] && run; ++k) run = weights[start[x] + k] == weights[start[i] + k];
    }
    if (!run) break;
  }
  plan.runs = same ? runs : 0;
  // The runs take the place of the steps.
  if (plan.runs) return;

  const int groups = width / 8;  // 8 outputs, three steps each
  std::map<std::array<int16_t, 32>, uint16_t> known;
  bool exact = true;
  for (int g = 0; g < groups && known.size() + 3 <= 65536; ++g) {
    ResamplePlan::Step made[3];
    std::array<int16_t, 32> set[3];
    bool fits = true;
    for (int k = 0; k < 3 && fits; ++k) {
      long at[8];
      for (int l = 0; l < 8 && fits; ++l) {
        const int j = 24 * g + 8 * k + l, x = j / 3, c = j % 3;
        fits = count[x] <= 2;
        if (!fits) break;
        at[l] = 3L * first[x] + c - l;
        const uint32_t w0 = weights[start[x]], w1 = count[x] == 2 ? weights[start[x] + 1] : 0;
        set[k][l] = static_cast<int16_t>(w0 >> 8);
        set[k][8 + l] = static_cast<int16_t>(w1 >> 8);
        set[k][16 + l] = static_cast<int16_t>(w0 & 255);
        set[k][24 + l] = static_cast<int16_t>(w1 & 255);
      }
      if (!fits) break;
      int split = 1;
      while (split < 8 && at[split] == at[0]) ++split;
      for (int l = split + 1; l < 8 && fits; ++l) fits = at[l] == at[split];
      const long a1 = at[0], a2 = split < 8 ? at[split] : at[0];
      // Eight bytes are read from a and from a + 3.
      fits = fits && a1 >= 0 && a2 >= 0 && a1 + 11 <= rowBytes && a2 + 11 <= rowBytes;
      made[k] = {static_cast<int32_t>(a1), static_cast<int32_t>(a2), static_cast<uint16_t>(split), 0};
    }
    if (!fits) break;
    for (int k = 0; k < 3; ++k) {
      auto it = known.find(set[k]);
      if (it == known.end()) {
        it = known.emplace(set[k], static_cast<uint16_t>(known.size())).first;
        plan.weights.insert(plan.weights.end(), set[k].begin(), set[k].end());
        for (int l = 16; l < 32; ++l) exact = exact && set[k][l] == 0;
      }
      made[k].weights = it->second;
      plan.steps.push_back(made[k]);
    }
    plan.outputs = 8 * (g + 1);
  }
  plan.exact = exact;
}

}  // namespace norrik::imaging::detail
