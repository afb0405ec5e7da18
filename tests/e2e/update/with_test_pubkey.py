#!/usr/bin/env python3
"""Writes a copy of the application's configuration that carries another updater public key.

    with_test_pubkey.py APP_JSON PUBLIC_KEY_FILE OUTPUT_APP_JSON

"pubkey" becomes the base64 of the whole minisign public key file, the form the program reads.
"""
import base64
import json
import os
import sys


def main():
    if len(sys.argv) != 4:
        sys.stderr.write("usage: with_test_pubkey.py APP_JSON PUBLIC_KEY_FILE OUTPUT_APP_JSON\n")
        return 2
    source, key_file, output = sys.argv[1:]
    with open(source, encoding="utf-8") as f:
        config = json.load(f)
    with open(key_file, "rb") as f:
        config["plugins"]["updater"]["pubkey"] = base64.b64encode(f.read()).decode("ascii")
    os.makedirs(os.path.dirname(output), exist_ok=True)
    with open(output, "w", encoding="utf-8") as f:
        json.dump(config, f, indent=2)
        f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
