// The icon files in icons/ (written by scripts/make_icons.py) must be well-formed files whose every
// image is an opaque square of the brand colour at the size the file or entry states.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
// The brand colour as R, G, B, A bytes; every decoded pixel is compared against these four bytes.
constexpr std::uint8_t kBrand[4] = {0x63, 0x66, 0xF1, 0xFF};

// Reads the whole file from icons/ under TARNWELL_SOURCE_DIR, or under the working directory when
// that is unset; a missing file gives an empty vector, which callers assert against.
Bytes read_icon(const std::string& name) {
  const char* root = std::getenv("TARNWELL_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/icons/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t le32(const Bytes& b, std::size_t at) {
  // The top byte is widened to 32 bits before the 24-bit shift, because a promoted int shifted
  // that far overflows for bytes of 0x80 and up.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t le16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t be32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

struct Decoded {
  std::uint32_t width, height;
  Bytes rgba;
};

// libpng checks the signature, every chunk's CRC and the zlib stream.
std::optional<Decoded> decode_png(const std::uint8_t* data, std::size_t size) {
  // libpng's simplified API needs a zeroed png_image carrying PNG_IMAGE_VERSION before the header
  // is read.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return std::nullopt;
  // Asking for RGBA after the header is read makes libpng convert any stored format to 4 bytes per
  // pixel, so PNG_IMAGE_SIZE matches what the checks expect.
  image.format = PNG_FORMAT_RGBA;
  Decoded out{image.width, image.height, Bytes(PNG_IMAGE_SIZE(image))};
  // A row stride of 0 lets libpng use the tightest stride for the width; no background and no
  // colour map are given.
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return std::nullopt;
  return out;
}

void expect_brand_square(const Decoded& image, std::uint32_t size, const std::string& what) {
  EXPECT_EQ(image.width, size) << what;
  EXPECT_EQ(image.height, size) << what;
  // Asserting the length first keeps the pixel loop inside the buffer; messages give the pixel
  // index, the byte offset divided by 4.
  ASSERT_EQ(image.rgba.size(), std::size_t{size} * size * 4) << what;
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    ASSERT_EQ(std::memcmp(&image.rgba[i], kBrand, 4), 0) << what << " pixel " << i / 4;
  }
}

TEST(IconFiles, PngsAreBrandSquaresAtTheirSizes) {
  struct Case {
    const char* name;
    std::uint32_t size;
  };
  for (const Case& c :
       {Case{"32x32.png", 32}, Case{"128x128.png", 128}, Case{"128x128@2x.png", 256}}) {
    Bytes file = read_icon(c.name);
    ASSERT_FALSE(file.empty()) << c.name;
    auto image = decode_png(file.data(), file.size());
    ASSERT_TRUE(image.has_value()) << c.name;
    expect_brand_square(*image, c.size, c.name);
  }
}

TEST(IconFiles, IcoHoldsBrandSquares) {
  Bytes file = read_icon("icon.ico");
  // An ICO starts with a 6-byte header (reserved zero, type, entry count) followed by 16 bytes per
  // entry.
  ASSERT_GE(file.size(), 6u);
  EXPECT_EQ(le16(file, 0), 0);
  EXPECT_EQ(le16(file, 2), 1);  // icon, not cursor
  std::size_t count = le16(file, 4);
  ASSERT_GE(count, 1u);
  ASSERT_GE(file.size(), 6 + 16 * count);

  bool has_32 = false;
  for (std::size_t e = 0; e < count; ++e) {
    std::size_t entry = 6 + 16 * e;
    // In an entry, a width or height byte of 0 stands for 256.
    std::uint32_t size = file[entry] == 0 ? 256 : file[entry];
    EXPECT_EQ(file[entry + 1] == 0 ? 256u : file[entry + 1], size);
    // Bytes 8 to 11 of an entry give the image's length and bytes 12 to 15 its offset from the
    // start of the file.
    std::uint32_t length = le32(file, entry + 8);
    std::uint32_t offset = le32(file, entry + 12);
    ASSERT_LE(std::size_t{offset} + length, file.size());
    std::string what = "icon.ico entry " + std::to_string(size);
    has_32 = has_32 || size == 32;

    // Each image is either a PNG, recognised by its signature, or a bitmap without its file
    // header.
    if (std::memcmp(&file[offset], "\x89PNG", 4) == 0) {
      auto image = decode_png(&file[offset], length);
      ASSERT_TRUE(image.has_value()) << what;
      expect_brand_square(*image, size, what);
      continue;
    }
    // A BITMAPINFOHEADER of twice the height: 32-bit BGRA rows, then the AND mask.
    ASSERT_EQ(le32(file, offset), 40u) << what;
    EXPECT_EQ(le32(file, offset + 4), size) << what;
    // The height field counts the colour rows and the mask rows together, hence twice the side.
    EXPECT_EQ(le32(file, offset + 8), size * 2) << what;
    EXPECT_EQ(le16(file, offset + 12), 1) << what;
    ASSERT_EQ(le16(file, offset + 14), 32) << what;
    // Mask rows hold one bit per pixel padded to 32 bits: a side of 32 gives (32 + 31) / 32 × 4 =
    // 4 bytes per row, a side of 48 gives 8.
    std::size_t mask_row = (size + 31) / 32 * 4;
    ASSERT_EQ(length, 40 + size * size * 4 + mask_row * size) << what;
    Decoded image{size, size, {}};
    for (std::size_t p = 0; p < std::size_t{size} * size; ++p) {
      const std::uint8_t* bgra = &file[offset + 40 + p * 4];
      // Bitmap pixels are BGRA and are reordered into RGBA so the shared check applies; row order
      // is not rebuilt, since every pixel is compared with the same colour.
      image.rgba.insert(image.rgba.end(), {bgra[2], bgra[1], bgra[0], bgra[3]});
    }
    expect_brand_square(image, size, what);
    for (std::size_t m = 0; m < mask_row * size; ++m) {
      // Every mask byte must be zero, so that no pixel is masked out.
      ASSERT_EQ(file[offset + 40 + size * size * 4 + m], 0) << what << " mask byte " << m;
    }
  }
  EXPECT_TRUE(has_32) << "the executable's 32 x 32 icon";
}

TEST(IconFiles, IcnsHoldsBrandSquares) {
  Bytes file = read_icon("icon.icns");
  ASSERT_GE(file.size(), 8u);
  // The header is the tag "icns" followed by a big-endian total length that must equal the file
  // size.
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "icns");
  ASSERT_EQ(be32(file, 4), file.size());

  // Element types mapped to their pixel side; a type not listed here fails the test.
  const std::pair<std::string, std::uint32_t> kSizes[] = {
      {"ic07", 128}, {"ic08", 256}, {"ic09", 512}, {"ic10", 1024},
      {"ic11", 32},  {"ic12", 64},  {"ic13", 256}, {"ic14", 512}};
  std::size_t entries = 0;
  // Each element is a 4-byte type and a 4-byte big-endian length that counts those 8 bytes,
  // followed by PNG data.
  for (std::size_t at = 8; at < file.size();) {
    ASSERT_LE(at + 8, file.size());
    std::string type(file.begin() + at, file.begin() + at + 4);
    std::uint32_t length = be32(file, at + 4);
    // A length under 8 is refused; a zero length would leave at unchanged and loop forever.
    ASSERT_GE(length, 8u) << type;
    ASSERT_LE(at + length, file.size()) << type;
    std::optional<std::uint32_t> size;
    for (const auto& [name, side] : kSizes) {
      if (name == type) size = side;
    }
    ASSERT_TRUE(size.has_value()) << "unexpected entry " << type;
    auto image = decode_png(&file[at + 8], length - 8);
    ASSERT_TRUE(image.has_value()) << type;
    expect_brand_square(*image, *size, "icon.icns " + type);
    at += length;
    ++entries;
  }
  EXPECT_GE(entries, 1u);
}

}  // namespace
