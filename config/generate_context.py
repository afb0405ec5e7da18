#!/usr/bin/env python3
"""Turns the application's configuration (app.json) into constant C++ data.

The program reads no configuration at run time: this step runs when the program is built and
writes a header of constants that build_application_context turns into the run-time records.
Texts that the context parses at start-up (the window address, the version) are carried as text
so that a wrong edit fails where the program would check it.
"""
import json
import sys

# Window settings that the configuration may set, with their C++ field and kind.
WINDOW_FIELDS = {
    "label": ("label", "text"),
    "create": ("create", "bool"),
    "userAgent": ("user_agent", "text"),
    "center": ("center", "bool"),
    "x": ("x", "number"),
    "y": ("y", "number"),
    "width": ("width", "number"),
    "height": ("height", "number"),
    "minWidth": ("min_width", "number"),
    "minHeight": ("min_height", "number"),
    "maxWidth": ("max_width", "number"),
    "maxHeight": ("max_height", "number"),
    "resizable": ("resizable", "bool"),
    "maximizable": ("maximizable", "bool"),
    "minimizable": ("minimizable", "bool"),
    "closable": ("closable", "bool"),
    "title": ("title", "text"),
    "fullscreen": ("fullscreen", "bool"),
    "focus": ("focus", "bool"),
    "visible": ("visible", "bool"),
    "decorations": ("decorations", "bool"),
    "alwaysOnTop": ("always_on_top", "bool"),
    "skipTaskbar": ("skip_taskbar", "bool"),
}


def fail(message):
    sys.stderr.write("configuration error: %s\n" % message)
    sys.exit(1)


def cpp_string(text):
    out = '"'
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if ch in '"\\':
            out += "\\" + ch
        elif 0x20 <= byte < 0x7F:
            out += ch
        else:
            out += '\\%03o' % byte
    return out + '"'


def cpp_json(value):
    """A C++ expression building `value` as nlohmann::json, members in the given order."""
    if value is None:
        return "nlohmann::json(nullptr)"
    if isinstance(value, bool):
        return "nlohmann::json(%s)" % ("true" if value else "false")
    if isinstance(value, (int, float)):
        return "nlohmann::json(%r)" % value
    if isinstance(value, str):
        return "nlohmann::json(std::string(%s))" % cpp_string(value)
    if isinstance(value, list):
        items = ", ".join(cpp_json(v) for v in value)
        return "nlohmann::json::array({%s})" % items
    members = "".join(
        "o[%s] = %s; " % (cpp_string(k), cpp_json(v)) for k, v in value.items())
    return "[] { nlohmann::json o = nlohmann::json::object(); %sreturn o; }()" % members


def window_source(window):
    if "url" not in window:
        url_kind, url_text = "AppPath", "index.html"
    else:
        url_text = window["url"]
        if not isinstance(url_text, str):
            fail("window url must be a text")
        url_kind = "WebAddress" if "://" in url_text else "AppPath"
    lines = []
    for key, value in window.items():
        if key == "url":
            continue
        if key not in WINDOW_FIELDS:
            fail("unsupported window setting `%s`" % key)
        field, kind = WINDOW_FIELDS[key]
        if kind == "text":
            if not isinstance(value, str):
                fail("window setting `%s` must be a text" % key)
            lines.append("w.%s = %s;" % (field, cpp_string(value)))
        elif kind == "bool":
            if not isinstance(value, bool):
                fail("window setting `%s` must be a boolean" % key)
            lines.append("w.%s = %s;" % (field, "true" if value else "false"))
        else:
            if isinstance(value, bool) or not isinstance(value, (int, float)):
                fail("window setting `%s` must be a number" % key)
            lines.append("w.%s = %r;" % (field, float(value)))
    body = " ".join(lines)
    return ("  {WindowUrlKind::k%s, %s, [](WindowSettings& w) { %s }},\n"
            % (url_kind, cpp_string(url_text), body))


def main():
    if len(sys.argv) != 3:
        fail("usage: generate_context.py APP_JSON OUTPUT_HEADER")
    with open(sys.argv[1], encoding="utf-8") as f:
        config = json.load(f)
    for key in ("productName", "version", "identifier"):
        if not isinstance(config.get(key), str):
            fail("`%s` must be a text" % key)
    app = config.get("app", {})
    windows = app.get("windows", [])
    plugins = config.get("plugins", {})
    icons = config.get("bundle", {}).get("icon", [])
    out = []
    out.append("// Generated from the application's configuration when the program is built.\n")
    out.append("#pragma once\n\n#include <array>\n#include <string_view>\n#include <utility>\n")
    out.append("#include <nlohmann/json.hpp>\n\n#include \"config/context_source.h\"\n\n")
    out.append("namespace tarnwell::config::generated {\n\n")
    out.append("inline constexpr std::string_view kProductName = %s;\n" % cpp_string(config["productName"]))
    out.append("inline constexpr std::string_view kVersion = %s;\n" % cpp_string(config["version"]))
    out.append("inline constexpr std::string_view kIdentifier = %s;\n" % cpp_string(config["identifier"]))
    out.append("inline constexpr std::string_view kPattern = %s;\n"
               % cpp_string(app.get("security", {}).get("pattern", "brownfield")))
    out.append("inline constexpr std::string_view kFrontendDist = %s;\n"
               % cpp_string(config.get("build", {}).get("frontendDist", "")))
    out.append("inline constexpr bool kWithGlobalApi = %s;\n"
               % ("true" if app.get("withGlobalApi", False) else "false"))
    out.append("inline constexpr bool kBundleActive = %s;\n"
               % ("true" if config.get("bundle", {}).get("active", False) else "false"))
    out.append("inline constexpr std::array<std::string_view, %d> kBundleIcons = {%s};\n"
               % (len(icons), ", ".join(cpp_string(i) for i in icons)))
    out.append("\ninline const WindowSource kWindows[] = {\n")
    for window in windows:
        out.append(window_source(window))
    if not windows:
        out.append("  {WindowUrlKind::kNone, \"\", nullptr},\n")
    out.append("};\n\n")
    out.append("// Plugin sections in the order they are written.\n")
    out.append("inline std::vector<std::pair<std::string, nlohmann::json>> plugin_sections() {\n")
    out.append("  return {\n")
    for name, value in plugins.items():
        out.append("    {%s, %s},\n" % (cpp_string(name), cpp_json(value)))
    out.append("  };\n}\n\n}  // namespace tarnwell::config::generated\n")
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write("".join(out))


if __name__ == "__main__":
    main()
