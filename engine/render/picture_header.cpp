/*
 * Reads the pixel size out of PNG and JPEG headers and turns it into a reason to refuse a file.
 * The PNG size sits at fixed offsets, while the JPEG size is found by walking from segment to
 * segment until a frame header turns up. pictureProblem tries the PNG reader first, then the JPEG
 * one, and checks the size it gets against the limit.
 */
#include "engine/render/picture_header.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

namespace engine {

std::optional<PixelSize> pngHeaderSize(std::string_view bytes) {
    // Signature (8 bytes), then the IHDR chunk: length (4), type (4), width (4), height (4).
    if (bytes.size() < 24) return std::nullopt;
    // Plain char may be signed, and then a byte such as 0x89 would compare as negative.
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    constexpr std::array<unsigned char, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (std::size_t i = 0; i < kSignature.size(); ++i) {
        if (at(i) != kSignature[i]) return std::nullopt;
    }
    if (bytes.substr(12, 4) != "IHDR") return std::nullopt;
    const auto be32 = [&](std::size_t i) {
        return std::uint32_t{at(i)} << 24 | std::uint32_t{at(i + 1)} << 16 |
               std::uint32_t{at(i + 2)} << 8 | std::uint32_t{at(i + 3)};
    };
    return PixelSize{be32(16), be32(20)};
}

std::optional<PixelSize> jpegHeaderSize(std::string_view bytes) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const auto be16 = [&](std::size_t i) { return std::uint32_t{at(i)} << 8 | at(i + 1); };
    if (bytes.size() < 4 || at(0) != 0xFF || at(1) != 0xD8) return std::nullopt;
    // Here i stands on a marker's 0xFF, and the four bytes needed are the marker and its length.
    for (std::size_t i = 2; i + 4 <= bytes.size();) {
        if (at(i) != 0xFF) return std::nullopt;
        const unsigned char marker = at(i + 1);
        if (marker == 0xFF) {  // fill byte before a marker
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // markers without a length
            i += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return std::nullopt;  // scan or end before a frame
        const std::uint32_t length = be16(i + 2);
        // The length counts its own two bytes, so a smaller one is malformed.
        if (length < 2) return std::nullopt;
        // SOF0..SOF15, except DHT (C4), JPG (C8) and DAC (CC): precision, height, width.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Seven is length (2), precision (1), height (2) and width (2); the last width byte is
            // at i + 8.
            if (length < 7 || i + 9 > bytes.size()) return std::nullopt;
            return PixelSize{be16(i + 7), be16(i + 5)};
        }
        // A segment at 2 with length 16 puts the next marker at 20.
        i += 2 + length;
    }
    return std::nullopt;
}

std::string pictureProblem(const std::string& path, int maxSide) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that did not open has failbit without eofbit; an empty one passes and is refused
    // below as no picture.
    if (!in && !in.eof()) return "cannot be read";
    std::optional<PixelSize> size = pngHeaderSize(bytes);
    if (!size) size = jpegHeaderSize(bytes);
    if (!size) return "not a PNG or JPEG picture";
    if (size->width == 0 || size->height == 0) return "a picture without pixels";
    // A negative limit becomes 0 instead of wrapping to a huge unsigned one.
    const auto side = static_cast<std::uint32_t>(std::max(maxSide, 0));
    if (size->width > side || size->height > side) {
        return "a picture of " + std::to_string(size->width) + " x " +
               std::to_string(size->height) + " pixels, more than " + std::to_string(maxSide) +
               " a side";
    }
    return "";
}

}  // namespace engine
