/*
 * Encodes a QImage as a single-frame GIF held in memory, using giflib. The image is converted to
 * 32-bit ARGB and reduced to a palette. When it has few enough opaque colours, each colour gets
 * its own entry; otherwise giflib's quantizer picks the palette. When any pixel has alpha below
 * 128, one transparent entry is appended last, and the palette is padded to a power of two.
 * giflib's write callback appends every block to a std::string, which is returned only after the
 * file closes successfully.
 */
#include "client/workspaces/ui/gif_encoder.h"

#include <QHash>
#include <QImage>

#include <gif_lib.h>

#include <memory>
#include <vector>

namespace workspaces {

namespace {

// 256 is the most entries a GIF colour table can hold, since each pixel index is one byte.
constexpr int kMaxColours = 256;

// Write callback given to EGifOpen: UserData is the std::string passed at open, and returning the
// full length tells giflib every byte was taken.
int append_to_string(GifFileType* gif, const GifByteType* bytes, int length)
{
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    return length;
}

// Palette entries plus one index byte per pixel. transparent is the palette index kept for
// see-through pixels, or NO_TRANSPARENT_COLOR when there are none.
struct Indexed {
    std::vector<GifColorType> palette;
    std::vector<GifByteType> pixels;  // row by row
    int transparent = NO_TRANSPARENT_COLOR;
};

// A pixel at least half see-through counts as transparent: alpha 127 is dropped, while 128 stays
// opaque.
bool is_transparent(QRgb pixel)
{
    return qAlpha(pixel) < 128;
}

// Every opaque colour gets its own entry while there are few enough.
bool index_exactly(const QImage& image, bool has_transparency, Indexed& out)
{
    // One slot is held back for the transparent entry that index_image appends later. For example,
    // 255 distinct opaque colours plus transparency give 255 entries here and a 256th appended
    // afterwards.
    const int limit = has_transparency ? kMaxColours - 1 : kMaxColours;
    QHash<QRgb, int> index_of;
    out.pixels.reserve(static_cast<std::size_t>(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (is_transparent(line[x])) {
                out.pixels.push_back(0);  // fixed once the transparent index is known
                continue;
            }
            // Alpha is forced to full before lookup, so opaque pixels that differ only in alpha
            // (say 200 and 255) share one entry.
            const QRgb colour = line[x] | 0xFF000000u;
            auto found = index_of.constFind(colour);
            if (found == index_of.constEnd()) {
                // The first colour past the limit fails the exact pass; the caller throws away the
                // partial result and quantizes instead.
                if (index_of.size() >= limit)
                    return false;
                // Indices are handed out in first-seen order, so a colour's index always equals
                // its position in the palette.
                found = index_of.insert(colour, static_cast<int>(out.palette.size()));
                out.palette.push_back({static_cast<GifByteType>(qRed(colour)),
                                       static_cast<GifByteType>(qGreen(colour)),
                                       static_cast<GifByteType>(qBlue(colour))});
            }
            out.pixels.push_back(static_cast<GifByteType>(*found));
        }
    }
    return true;
}

// Splits the pixels into three channel planes and lets GifQuantizeBuffer choose the colours.
// Transparent pixels are quantized by their RGB like any other pixel; index_image overwrites their
// indices afterwards.
bool index_by_quantizing(const QImage& image, bool has_transparency, Indexed& out)
{
    const std::size_t count = static_cast<std::size_t>(image.width()) * image.height();
    std::vector<GifByteType> red(count), green(count), blue(count);
    std::size_t i = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x, ++i) {
            red[i] = static_cast<GifByteType>(qRed(line[x]));
            green[i] = static_cast<GifByteType>(qGreen(line[x]));
            blue[i] = static_cast<GifByteType>(qBlue(line[x]));
        }
    }
    // size is in and out: it caps the colour count on entry and holds the count actually used on
    // return.
    int size = has_transparency ? kMaxColours - 1 : kMaxColours;
    // The quantizer writes into this buffer, so it is given all 256 entries before the call.
    out.palette.assign(kMaxColours, GifColorType{0, 0, 0});
    out.pixels.assign(count, 0);
    if (GifQuantizeBuffer(static_cast<unsigned>(image.width()),
                          static_cast<unsigned>(image.height()), &size, red.data(), green.data(),
                          blue.data(), out.pixels.data(), out.palette.data()) != GIF_OK)
        return false;
    // The palette is trimmed to the colours the quantizer reported.
    out.palette.resize(static_cast<std::size_t>(size));
    return true;
}

// Returns an Indexed with no pixels when quantizing fails, which encode_gif treats as failure.
Indexed index_image(const QImage& image)
{
    bool has_transparency = false;
    // An image without an alpha channel skips the scan, and has_transparency stays false.
    if (image.hasAlphaChannel()) {
        for (int y = 0; y < image.height() && !has_transparency; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (is_transparent(line[x])) {
                    has_transparency = true;
                    break;
                }
        }
    }
    Indexed indexed;
    if (!index_exactly(image, has_transparency, indexed)) {
        // The exact pass may have filled part of the palette and pixels before giving up, so it is
        // reset before quantizing.
        indexed = {};
        if (!index_by_quantizing(image, has_transparency, indexed))
            return {};
    }
    if (has_transparency) {
        // The transparent index is placed after every colour; it stays at most 255 because both
        // passes kept a slot free.
        indexed.transparent = static_cast<int>(indexed.palette.size());
        indexed.palette.push_back({0, 0, 0});
        std::size_t i = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x, ++i)
                if (is_transparent(line[x]))
                    indexed.pixels[i] = static_cast<GifByteType>(indexed.transparent);
        }
    }
    // A GIF colour table holds a power of two entries, at least two.
    std::size_t table = 2;
    // For example, 5 entries pad to 8, a single entry to 2, and 256 stays 256.
    while (table < indexed.palette.size())
        table *= 2;
    indexed.palette.resize(table, GifColorType{0, 0, 0});
    return indexed;
}

// Closes the handle on early returns; the close error code is ignored there.
struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

struct MapFreer {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

}  // namespace

std::optional<std::string> encode_gif(const QImage& source)
{
    // GIF stores width and height in 16 bits, so larger sides are refused.
    if (source.isNull() || source.width() > 0xFFFF || source.height() > 0xFFFF)
        return std::nullopt;
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    Indexed indexed = index_image(image);
    // No pixels means indexing failed.
    if (indexed.pixels.empty())
        return std::nullopt;

    std::string out;
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&out, append_to_string, &error));
    if (!gif)
        return std::nullopt;
    std::unique_ptr<ColorMapObject, MapFreer> map(
        GifMakeMapObject(static_cast<int>(indexed.palette.size()), indexed.palette.data()));
    if (!map)
        return std::nullopt;
    // Passing true selects GIF89, which the graphics control extension carrying transparency
    // needs; otherwise GIF87 is written.
    EGifSetGifVersion(gif.get(), indexed.transparent != NO_TRANSPARENT_COLOR);
    // The colour depth comes from the map's size, and background colour index 0 is used.
    if (EGifPutScreenDesc(gif.get(), image.width(), image.height(), map->BitsPerPixel, 0,
                          map.get()) != GIF_OK)
        return std::nullopt;
    if (indexed.transparent != NO_TRANSPARENT_COLOR) {
        // Fields: no disposal, no user input, zero delay, and the transparent index.
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, indexed.transparent};
        GifByteType extension[4];
        const auto length = EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length),
                             extension) != GIF_OK)
            return std::nullopt;
    }
    // One image covering the whole screen at the origin, not interlaced, with no local map, so the
    // global table applies.
    if (EGifPutImageDesc(gif.get(), 0, 0, image.width(), image.height(), false, nullptr) != GIF_OK)
        return std::nullopt;
    for (int y = 0; y < image.height(); ++y) {
        // Row y starts y × width bytes into the pixel buffer.
        GifByteType* line = indexed.pixels.data() + static_cast<std::size_t>(y) * image.width();
        if (EGifPutLine(gif.get(), line, image.width()) != GIF_OK)
            return std::nullopt;
    }
    // Closing writes the trailer; the closer must not run a second time.
    GifFileType* finished = gif.release();
    // After release, the unique_ptr no longer owns the handle. The output is returned only if this
    // close, which writes the trailer, succeeds.
    if (EGifCloseFile(finished, &error) != GIF_OK)
        return std::nullopt;
    return out;
}

}  // namespace workspaces
