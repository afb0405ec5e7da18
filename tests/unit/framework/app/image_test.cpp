// Decoding images from bytes, and the tray icon built into the program.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/app/image.h"
#include "src/tray_icon_data.h"

namespace tarnwell {
namespace {

// Reads four bytes as a big-endian unsigned value, the byte order PNG uses for lengths and sizes.
std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

// A chunk's position within the PNG bytes; offset points past the 4-byte length and 4-byte type,
// at the data.
struct Chunk {
  std::string type;
  std::size_t offset;  // of the data
  std::uint32_t length;
};

// Starts after the 8-byte signature. Each chunk takes 12 + length bytes (length, type, data, CRC),
// and the walk stops once fewer than 12 bytes remain. CRCs are not checked.
std::vector<Chunk> chunks_of(std::span<const std::uint8_t> png) {
  std::vector<Chunk> chunks;
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    std::uint32_t length = be32(&png[at]);
    chunks.push_back({std::string(reinterpret_cast<const char*>(&png[at + 4]), 4), at + 8, length});
    at += 12 + length;
  }
  return chunks;
}

TEST(TrayIconPng, HasTheBuiltInForm) {
  auto png = shell::tray_icon_png();
  // 360 = 8 signature + (12 + 13) IHDR + (12 + 303) IDAT + 12 IEND, which the chunk checks below
  // confirm.
  ASSERT_EQ(png.size(), 360u);
  EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
  auto chunks = chunks_of(png);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].type, "IHDR");
  ASSERT_EQ(chunks[0].length, 13u);
  const std::uint8_t* ihdr = &png[chunks[0].offset];
  // Width and height are the first two 4-byte fields of the IHDR data.
  EXPECT_EQ(be32(ihdr), 128u);
  EXPECT_EQ(be32(ihdr + 4), 128u);
  EXPECT_EQ(std::vector<std::uint8_t>(ihdr + 8, ihdr + 13),
            (std::vector<std::uint8_t>{8, 6, 0, 0, 0}));
  EXPECT_EQ(chunks[1].type, "IDAT");
  EXPECT_EQ(chunks[1].length, 303u);
  EXPECT_EQ(png[chunks[1].offset], 0x78);
  EXPECT_EQ(png[chunks[1].offset + 1], 0x9C);
  EXPECT_EQ(chunks[2].type, "IEND");
  EXPECT_EQ(chunks[2].length, 0u);
}

TEST(TrayIconPng, DecodesToOpaqueBrandColour) {
  auto image = Image::from_png_bytes(shell::tray_icon_png());
  ASSERT_TRUE(image.ok()) << image.error().message;
  EXPECT_EQ(image->width(), 128u);
  EXPECT_EQ(image->height(), 128u);
  // 128 × 128 pixels × 4 bytes each is 65536, so no padding or other layout sneaks in.
  ASSERT_EQ(image->rgba().size(), 128u * 128u * 4u);
  // Every pixel must carry the same four bytes; ASSERT stops at the first wrong one instead of
  // reporting thousands.
  for (std::size_t i = 0; i < image->rgba().size(); i += 4) {
    ASSERT_EQ(image->rgba()[i], 0x63) << i;
    ASSERT_EQ(image->rgba()[i + 1], 0x66) << i;
    ASSERT_EQ(image->rgba()[i + 2], 0xF1) << i;
    ASSERT_EQ(image->rgba()[i + 3], 0xFF) << i;
  }
}

TEST(ImageFromPngBytes, RefusesBytesThatAreNoWholePng) {
  auto good = shell::tray_icon_png();
  std::vector<std::uint8_t> unknown_chunk(good.begin(), good.end());
  // Offset 40 = 8 signature + 25 IHDR chunk + 4 length + 3, the last byte of the IDAT type.
  unknown_chunk[40] ^= 0x01;  // "IDAT" becomes "IDAU", an unknown critical chunk
  std::vector<std::uint8_t> damaged_data(good.begin(), good.end());
  // The IDAT data starts at 41 (33 + 4 + 4), so 51 lies 10 bytes inside it.
  damaged_data[41 + 10] ^= 0xFF;  // inside the zlib stream; the chunk's CRC no longer matches
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"signature only", std::vector<std::uint8_t>(good.begin(), good.begin() + 8)},
      {"cut inside the IDAT", std::vector<std::uint8_t>(good.begin(), good.begin() + 200)},
      {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}},
      {"unknown critical chunk", unknown_chunk},
      {"damaged IDAT data", damaged_data},
  };
  // Each case must fail with the common decode message, whichever check rejects it.
  for (const Case& c : cases) {
    auto image = Image::from_png_bytes(c.bytes);
    EXPECT_FALSE(image.ok()) << c.name;
    if (!image.ok()) {
      EXPECT_NE(image.error().message.find("failed to decode the PNG image"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace tarnwell
