// Which form of an image argument each JSON value takes, and what loading each form gives.
#include "framework/commands/image/image_argument.h"

#include <gtest/gtest.h>

namespace tarnwell::commands::image {
namespace {

// Each value is parsed and checked against the variant index it should land in. The cases pin the
// edges: an empty string still counts as a path, and an empty array still counts as file bytes.
// 4294967295 is accepted as a resource id but 4294967296 is not. An object with extra keys still
// counts as pixels, but one missing "height" does not. A "path" key inside an object matches no
// form.
TEST(ImageArgument, EachValueTakesTheFirstFormThatFits) {
  // The variant index: 0 path, 1 file bytes, 2 resource id, 3 pixels; -1 no form.
  const std::pair<const char*, int> cases[] = {
      {R"("/icons/a.png")", 0},
      {R"("")", 0},
      {R"([137, 80, 78, 71])", 1},
      {R"([])", 1},
      {R"(12)", 2},
      {R"(4294967295)", 2},
      {R"({"rgba": [1, 2, 3, 4], "width": 1, "height": 1})", 3},
      {R"({"rgba": [], "width": 0, "height": 0})", 3},
      {R"([1, 256])", -1},
      {R"([1, "2"])", -1},
      {R"(-1)", -1},
      {R"(1.5)", -1},
      {R"(4294967296)", -1},
      {R"(true)", -1},
      {R"(null)", -1},
      {R"({"rgba": "abc", "width": 1, "height": 1})", -1},
      {R"({"rgba": [1], "width": 1})", -1},
      {R"({"rgba": [1], "width": 1, "height": 1, "extra": 0})", 3},
      {R"({"path": "/a.png"})", -1},
  };
  for (const auto& [text, form] : cases) {
    Result<ImageArgument> parsed = parse_image_argument(nlohmann::json::parse(text));
    if (form < 0) {
      ASSERT_FALSE(parsed.ok()) << text;
      // Only the prefix is checked, so any text after "data matched no form" may change without
      // breaking this test.
      EXPECT_TRUE(parsed.error().message.starts_with("data matched no form")) << text;
    } else {
      // The streamed error() is evaluated only when the assertion fails, so it is never read from
      // a successful Result.
      ASSERT_TRUE(parsed.ok()) << text << ": " << parsed.error().message;
      // index() is the position in the variant, so this relies on the order path, file bytes,
      // resource id, pixels listed above.
      EXPECT_EQ(static_cast<int>(parsed->index()), form) << text;
    }
  }
}

TEST(ImageArgument, LoadingGivesTheImageOrSaysWhyNot) {
  ResourceTable table;
  ResourceId held = table.add(std::make_shared<Image>(std::vector<std::uint8_t>{9, 9, 9, 9}, 1, 1));
  // Other is a Resource that is not an Image. Its id is present in the table but has the wrong
  // type, and the failures below expect it to get the same "invalid" message as an id that was
  // never added.
  struct Other final : Resource {};
  ResourceId other = table.add(std::make_shared<Other>());

  Result<Image> from_table = load_image(ImageResource{held}, table);
  ASSERT_TRUE(from_table.ok()) << from_table.error().message;
  EXPECT_EQ(from_table->rgba(), (std::vector<std::uint8_t>{9, 9, 9, 9}));
  // Eight bytes fill exactly 2 × 1 pixels at 4 bytes each, so this load succeeds.
  Result<Image> pixels = load_image(ImagePixels{{1, 2, 3, 4, 5, 6, 7, 8}, 2, 1}, table);
  ASSERT_TRUE(pixels.ok()) << pixels.error().message;
  EXPECT_EQ(pixels->width(), 2u);

  // The 1×1 image needs 4 bytes, so 3 bytes fail. The 0×0 image with no bytes is also refused, so
  // a zero-sized image gives an error. Three arbitrary bytes do not decode as an image file. The
  // missing path's message begins with the system's error text.
  const std::pair<ImageArgument, std::string> failures[] = {
      {ImageResource{other}, "The resource id " + std::to_string(other) + " is invalid."},
      {ImageResource{999999}, "The resource id 999999 is invalid."},
      {ImagePixels{{1, 2, 3}, 1, 1}, "failed to process image: 3 bytes of RGBA data do not fill"},
      {ImagePixels{{}, 0, 0}, "failed to process image: 0 bytes of RGBA data do not fill"},
      {ImageFileBytes{{1, 2, 3}}, "failed to process image: "},
      {ImagePath{"/nonexistent/icon.png"}, "No such file or directory"},
  };
  for (const auto& [argument, error] : failures) {
    Result<Image> loaded = load_image(argument, table);
    ASSERT_FALSE(loaded.ok()) << error;
    EXPECT_TRUE(loaded.error().message.starts_with(error)) << loaded.error().message;
  }
}

}  // namespace
}  // namespace tarnwell::commands::image
