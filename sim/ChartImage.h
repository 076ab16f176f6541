// The chart picture of the web pages: an 8-bit BMP (which every small HTML viewer shows) with the
// day's prices as a line over a grid, green above the reference price and red below it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// A BMP file of width x height pixels (clamped to 16..1024) plotting the prices. A reference of 0
// draws no reference line. Never fails; an empty series gives an empty grid.
std::string MakeChartBmp(const std::vector<int64_t>& prices, int64_t reference, int width,
                         int height);

}  // namespace sim
