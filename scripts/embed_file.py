#!/usr/bin/env python3
"""Turns a file into a C++ source that carries its bytes.

    embed_file.py --text SYMBOL INPUT OUTPUT

writes OUTPUT defining `tarnwell::embedded::SYMBOL`, a `const std::string_view` over the file's
exact bytes. Code that uses it declares it with TARNWELL_EMBEDDED_TEXT(SYMBOL) from
framework/page/embedded.h.
"""

import argparse
import pathlib
import re
import sys

# Octal escapes never run into the next character (at most three digits), unlike hex escapes.
CHUNK = 64


def literal_lines(data: bytes):
    for start in range(0, len(data), CHUNK):
        piece = data[start:start + CHUNK]
        yield '"' + "".join(f"\\{byte:03o}" for byte in piece) + '"'


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--text", metavar="SYMBOL", required=True)
    parser.add_argument("input", type=pathlib.Path)
    parser.add_argument("output", type=pathlib.Path)
    args = parser.parse_args()

    if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", args.text):
        print(f"embed_file.py: {args.text!r} is not a C++ identifier", file=sys.stderr)
        return 2
    data = args.input.read_bytes()
    lines = list(literal_lines(data)) or ['""']
    source = [
        f"// Generated from {args.input.name} by scripts/embed_file.py; do not edit.",
        "#include <string_view>",
        "",
        "namespace tarnwell::embedded {",
        f"extern const std::string_view {args.text};",
        f"const std::string_view {args.text}{{",
        *["    " + line for line in lines],
        f"    , {len(data)}}};",
        "}  // namespace tarnwell::embedded",
        "",
    ]
    args.output.parent.mkdir(parents=True, exist_ok=True)
    text = "\n".join(source)
    # Leave an unchanged file alone so that dependants are not rebuilt.
    if not args.output.exists() or args.output.read_text() != text:
        args.output.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
