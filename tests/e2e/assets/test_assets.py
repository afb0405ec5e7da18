"""The app asset protocol in the shipped program: requests to tarnwell://localhost/ for any path
are answered with the placeholder page, which shows as a near-black page with light grey text
centred both ways; the main window carries the 32 x 32 brand-colour icon."""

import collections
import os
import re
import subprocess

import tarnwell_e2e as e2e

WINDOW_SIZE = (1280, 832)
BACKGROUND = (0x0B, 0x0B, 0x0C)
TEXT = (0xE5, 0xE7, 0xEB)
BRAND_ARGB = 0xFF6366F1

FRAME_PATHS = ["/", "/index.html", "/a/b"]
FRAME_HEIGHT = WINDOW_SIZE[1] // len(FRAME_PATHS)

# The maker's site stand-in frames the app asset host three times and reports each frame's load.
FRAMES_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Tarnwell</title></head>
<body style="margin:0;background:#fff">
%s
<script>
document.querySelectorAll('iframe').forEach(function (frame) {
  frame.addEventListener('load', function () {
    fetch('/__report', {method: 'POST', headers: {'Content-Type': 'application/json'},
                        body: JSON.stringify({stage: 'frame', src: frame.getAttribute('src')})});
  });
});
</script>
</body></html>
""" % "\n".join(
    '<iframe src="tarnwell://localhost%s" style="display:block;border:0;margin:0;'
    'width:100%%;height:%dpx"></iframe>' % (path, FRAME_HEIGHT) for path in FRAME_PATHS)

# The stand-in sends the window itself to the app asset host.
NAVIGATE_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Tarnwell</title></head>
<body><script>location.replace('tarnwell://localhost/a/b');</script></body></html>
"""


def _convert(*args):
    return subprocess.run(["convert"] + list(args), check=True, stdout=subprocess.PIPE,
                          text=True).stdout


def histogram(image):
    """{(r, g, b): pixel count} of an image file."""
    # Raw 8-bit RGB: ImageMagick's histogram text follows the image's own colour space and depth,
    # which differ between images and between its versions.
    rgb = subprocess.run(["convert", image, "-depth", "8", "rgb:-"], check=True,
                         stdout=subprocess.PIPE).stdout
    return collections.Counter(zip(rgb[0::3], rgb[1::3], rgb[2::3]))


def near(colour, target, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, target))


def check_placeholder(shot, region, name):
    """Returns None when `region` (x, y, w, h) of the screenshot shows the placeholder page, else
    what is wrong with it."""
    x, y, width, height = region
    crop = os.path.join(e2e.artifacts_dir(), name + ".png")
    _convert(shot, "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage", "-alpha", "off",
             crop)
    counts = histogram(crop)
    total = sum(counts.values())
    background = sum(n for colour, n in counts.items() if near(colour, BACKGROUND, 2))
    if background < 0.97 * total:
        return "%s: only %d of %d pixels are the page background" % (name, background, total)
    if not any(near(colour, TEXT, 8) for colour in counts):
        return "%s: no pixel of the text colour" % name
    # The bounding box of everything that is not background: the one line of text.
    text_w, text_h, text_x, text_y = (int(v) for v in _convert(
        crop, "-fuzz", "3%", "-trim", "-format", "%w %h %X %Y", "info:").split())
    centre_x, centre_y = text_x + text_w / 2, text_y + text_h / 2
    if not (40 <= text_w <= width // 2 and 6 <= text_h <= 60):
        return "%s: text box %dx%d is not one short line" % (name, text_w, text_h)
    if abs(centre_x - width / 2) > 6 or abs(centre_y - height / 2) > 6:
        return "%s: text centred at (%.0f, %.0f), not at (%.0f, %.0f)" % (
            name, centre_x, centre_y, width / 2, height / 2)
    return None


class AppAssetProtocolTest(e2e.TestCase):
    def wait_for_placeholder(self, window, regions, shot_name):
        problems = []

        def shows_placeholder():
            shot = e2e.screenshot(shot_name)
            problems[:] = [p for p in (check_placeholder(shot, region, "%s-%d" % (shot_name, i))
                                       for i, region in enumerate(regions)) if p]
            return not problems

        try:
            e2e.wait_until(shows_placeholder, timeout=30, interval=0.5,
                           message="the placeholder page in %s" % window)
        except e2e.HarnessError:
            self.fail("; ".join(problems))

    def test_every_path_is_answered_with_the_placeholder_page(self):
        e2e.site.set_route("/", body=FRAMES_PAGE, headers={"Content-Type": "text/html"})
        app = self.start_app(name="frames")
        window = e2e.wait_for_window("^Tarnwell$", pid=app.pid, timeout=60)
        self.assertEqual(window.size(), WINDOW_SIZE)
        for path in FRAME_PATHS:
            src = "tarnwell://localhost" + path
            e2e.site.wait_for_report(lambda r, src=src: r.get("stage") == "frame" and
                                     r.get("src") == src, timeout=60)
        x, y, width, _ = window.geometry()
        regions = [(x, y + i * FRAME_HEIGHT, width, FRAME_HEIGHT) for i in range(len(FRAME_PATHS))]
        self.wait_for_placeholder(window, regions, "asset-host-frames")
        self.assertTrue(app.running(), app.stderr())

    def test_placeholder_page_fills_the_window(self):
        e2e.site.set_route("/", body=NAVIGATE_PAGE, headers={"Content-Type": "text/html"})
        app = self.start_app(name="navigate")
        window = e2e.wait_for_window("^Tarnwell$", pid=app.pid, timeout=60)
        self.wait_for_placeholder(window, [window.geometry()], "placeholder-page")
        print("screenshot: " + os.path.join(e2e.artifacts_dir(), "placeholder-page.png"))
        self.assertTrue(app.running(), app.stderr())

    def test_window_icon_is_the_brand_square(self):
        app = self.start_app(name="icon")
        window = e2e.wait_for_window("^Tarnwell$", pid=app.pid, timeout=60)
        text = subprocess.run(["xprop", "-id", str(window.id), "-notype", "-f", "_NET_WM_ICON",
                               "32c", "=$0+\\n", "_NET_WM_ICON"], check=True,
                              stdout=subprocess.PIPE, text=True).stdout
        values = [int(v) for v in re.findall(r"\d+", text.split("=", 1)[1])]
        # A list of (width, height, ARGB pixels...) icons, every one an opaque #6366F1 square,
        # the default window icon's 32 x 32 among them.
        sizes = []
        while values:
            width, height = values[0], values[1]
            pixels, values = values[2:2 + width * height], values[2 + width * height:]
            self.assertEqual(len(pixels), width * height, text[:200])
            self.assertEqual(set(pixels), {BRAND_ARGB}, "icon %dx%d" % (width, height))
            sizes.append((width, height))
        self.assertIn((32, 32), sizes)


if __name__ == "__main__":
    e2e.main()
