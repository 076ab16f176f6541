// BMP chart writer; see ChartImage.h.
#include "sim/ChartImage.h"

#include <algorithm>
#include <cstdlib>

namespace sim {
namespace {

enum Colour : uint8_t { kWhite, kGrid, kNavy, kGreen, kRed, kReference };

void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

std::string MakeChartBmp(const std::vector<int64_t>& prices, int64_t reference, int width,
                         int height) {
    width = std::clamp(width, 16, 1024);
    height = std::clamp(height, 16, 1024);
    const int stride = (width + 3) / 4 * 4;
    std::vector<uint8_t> pixels(static_cast<size_t>(stride) * static_cast<size_t>(height), kWhite);
    auto set = [&](int x, int y, uint8_t colour) {  // y = 0 is the top row
        if (x >= 0 && x < width && y >= 0 && y < height) {
            pixels[static_cast<size_t>(height - 1 - y) * static_cast<size_t>(stride) +
                   static_cast<size_t>(x)] = colour;
        }
    };
    for (int y = 0; y < height; y += height / 5) {
        for (int x = 0; x < width; ++x) {
            set(x, y, kGrid);
        }
    }
    for (int x = 0; x < width; x += width / 6) {
        for (int y = 0; y < height; ++y) {
            set(x, y, kGrid);
        }
    }
    if (!prices.empty()) {
        int64_t low = *std::min_element(prices.begin(), prices.end());
        int64_t high = *std::max_element(prices.begin(), prices.end());
        if (reference > 0) {
            low = std::min(low, reference);
            high = std::max(high, reference);
        }
        if (high == low) {
            high = low + 1;
        }
        const int margin = 4;
        auto yOf = [&](int64_t price) {
            return margin +
                   static_cast<int>((high - price) * (height - 2 * margin - 1) / (high - low));
        };
        if (reference > 0) {
            const int y = yOf(reference);
            for (int x = 0; x < width; x += 2) {
                set(x, y, kReference);
            }
        }
        const size_t n = prices.size();
        int px = 0;
        int py = yOf(prices[0]);
        for (size_t i = 1; i < n; ++i) {
            const int x =
                static_cast<int>(i * static_cast<size_t>(width - 1) / (n > 1 ? n - 1 : 1));
            const int y = yOf(prices[i]);
            const uint8_t colour = reference <= 0 ? kNavy : prices[i] >= reference ? kGreen : kRed;
            // Bresenham between the two points, two pixels thick.
            int x0 = px, y0 = py;
            const int dx = std::abs(x - x0), sx = x0 < x ? 1 : -1;
            const int dy = -std::abs(y - y0), sy = y0 < y ? 1 : -1;
            int err = dx + dy;
            for (;;) {
                set(x0, y0, colour);
                set(x0, y0 + 1, colour);
                if (x0 == x && y0 == y) {
                    break;
                }
                const int e2 = 2 * err;
                if (e2 >= dy) {
                    err += dy;
                    x0 += sx;
                }
                if (e2 <= dx) {
                    err += dx;
                    y0 += sy;
                }
            }
            px = x;
            py = y;
        }
    }
    const uint8_t palette[][3] = {{255, 255, 255}, {220, 220, 220}, {0, 0, 128},
                                  {0, 150, 0},     {200, 0, 0},     {120, 120, 120}};
    const uint32_t paletteBytes = 256 * 4;
    const uint32_t offset = 14 + 40 + paletteBytes;
    std::string out;
    out += "BM";
    Put32(out, offset + static_cast<uint32_t>(pixels.size()));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(height));
    Put16(out, 1);
    Put16(out, 8);
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(pixels.size()));
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 256);
    Put32(out, 0);
    for (int i = 0; i < 256; ++i) {
        const uint8_t* c = i < 6 ? palette[i] : palette[0];
        out += static_cast<char>(c[2]);
        out += static_cast<char>(c[1]);
        out += static_cast<char>(c[0]);
        out += '\0';
    }
    out.append(reinterpret_cast<const char*>(pixels.data()), pixels.size());
    return out;
}

}  // namespace sim
