#!/usr/bin/env python3
"""Packaging step: records the package kind in a built program file.

Finds the bundle-kind marker (its 24-character prefix occurs exactly once in the file) and
overwrites its three-letter code in place: DEB, RPM, APP (AppImage), MSI or NSS (NSIS).
"""
import sys

PREFIX = b"__TARNWELL_" + b"BUNDLE_TYPE__"
CODES = {"DEB", "RPM", "APP", "MSI", "NSS"}


def main() -> int:
    if len(sys.argv) != 3 or sys.argv[2] not in CODES:
        print(f"usage: {sys.argv[0]} PROGRAM_FILE {{{'|'.join(sorted(CODES))}}}", file=sys.stderr)
        return 2
    path, code = sys.argv[1], sys.argv[2].encode()
    with open(path, "r+b") as f:
        data = f.read()
        at = data.find(PREFIX)
        if at < 0 or data.find(PREFIX, at + 1) >= 0:
            print(f"{path}: expected exactly one bundle-kind marker", file=sys.stderr)
            return 1
        f.seek(at + len(PREFIX))
        f.write(code)
    return 0


if __name__ == "__main__":
    sys.exit(main())
