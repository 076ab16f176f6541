// Bitmap images: a DibImage holds one bitmap resource as a device-independent bitmap section with
// its colour table and a palette for palette devices, ready to be copied to a window in one block.
// The program's six images (the splash, the status strip's logo, the list's four trend pictures)
// are the globals below, loaded when the main window is created.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/BmpLoader.h"
#include "platform/DibSection.h"
#include "platform/Paint.h"
#include "resources/Bitmaps.h"

// 256 colour-table entries: black first and white last; the first ten and the last ten are the
// static colours of a 256-colour system palette, the entries between them a 6 × 6 × 6 colour cube
// followed by a ramp of 20 greys.
extern const std::array<platform::RgbQuad, 256> DefaultColourTable;

// Reads the colour table of the DIB section selected into context through its pixels: each index
// from first on is written into the first pixel of the data and the colour shown there read back;
// the pixel is put back afterwards. Stores at most wanted entries in out (blue, green, red, 0)
// and returns how many: 0 when the context holds no section or one of more than 8 bits per pixel.
int ProbeColourTable(platform::MemoryContext& context, int first, int wanted,
                     platform::RgbQuad* out);

// Number of colour-table entries of a bitmap of this depth and compression: 2, 4, 16 or 256 up to
// 8 bits, 3 (the masks) for 16 or 32 bits with masks, else 0.
int ColourCountFor(int bitsPerPixel, std::uint32_t compression);

class DibImage {
public:
    DibImage();
    DibImage(const DibImage&) = delete;
    DibImage& operator=(const DibImage&) = delete;
    virtual ~DibImage();

    // Loads bitmap id of the resource module (the program's own by default) into a DIB section of
    // the bitmap's depth, held bottom-up with a positive height, with its colour table (or the
    // first entries of DefaultColourTable when the bitmap gives none) and a palette. An image
    // held before is released first. Returns false, leaving the image empty, when the resource
    // can't be loaded or the section can't be made.
    bool LoadResource(std::uint32_t id, platform::ResourceInstance instance = FindBitmapResource);

    // Copies the image with its top-left corner at point, in its own size. Returns false, drawing
    // nothing, when the image is empty; otherwise the copy's result. forceBackground selects the
    // palette as a background palette on a palette device (the program passes false).
    bool DrawAt(platform::PaintContext& target, platform::Point point, bool forceBackground);

    // Empties the image again; harmless on an empty one.
    void Release();

    bool IsEmpty() const { return image_ == nullptr; }
    int Width() const { return header_.width; }
    int Height() const { return header_.height; }
    const platform::BitmapInfoHeader& Header() const { return header_; }
    int ColourCount() const { return colourCount_; }
    const std::array<platform::RgbQuad, 256>& Colours() const { return colours_; }
    std::uint32_t ColourUsage() const { return colourUsage_; }
    const platform::Palette* ImagePalette() const { return palette_.get(); }
    const platform::DibSection* Section() const { return image_.get(); }
    // The colour of the image's pixel (x, y), (0, 0) the top left; kInvalidColour when empty or
    // outside.
    platform::Colour PixelAt(int x, int y) const;

private:
    void MakePalette();
    void ReleaseDrawContext();

    std::unique_ptr<platform::DibSection> image_;
    platform::BitmapInfoHeader header_;
    std::array<platform::RgbQuad, 256> colours_{};
    std::uint8_t* bits_ = nullptr;  // the pixels, owned by image_
    std::uint32_t colourUsage_ = platform::kDibRgbColours;
    std::int32_t colourCount_ = 0;
    std::unique_ptr<platform::MemoryContext> drawContext_;
    std::unique_ptr<platform::Palette> palette_;
    const platform::Palette* previousPalette_ = nullptr;
    platform::DibSection* previousBitmap_ = nullptr;
};

// The program's images: bitmaps 113, 127, 129, 128, 130 and 131.
extern DibImage SplashImage;
extern DibImage LogoImage;
extern DibImage UpImage;
extern DibImage DownImage;
extern DibImage StableImage;
extern DibImage BlankImage;

// Loads the six images from the program's resources in the order 113, 127, 129, 128, 130, 131,
// as the main window's creation does. Returns false when any of them stayed empty (the others
// are loaded all the same; an empty image draws nothing).
bool LoadProgramImages();

// Releases the six images.
void ReleaseProgramImages();
