/*
 * Serves the "path" command group, mapping each command to a handler that reads its arguments and
 * applies the host's path rules. resolve_directory turns a numeric "directory" code into a
 * BaseDirectory, looks known folders up through the platform and returns the joined folder. Other
 * commands pass text paths to the shared path functions, and every reply is JSON text, a boolean
 * or an error.
 */
#include "framework/commands/path/path_group.h"

#include <filesystem>
#include <system_error>

#include "framework/commands/command_group.h"
#include "framework/commands/path/base_directory.h"
#include "framework/core/text.h"

namespace tarnwell::commands::path {

namespace {

// A system path as text; bytes that are not UTF-8 become replacement characters.
std::string path_text(const std::filesystem::path& path) { return repair_utf8(path.native()); }

// Lists every valid code, "1, 2, ..., 23", for the error text.
std::string expected_codes() {
  std::string text = "expected one of: ";
  for (std::uint16_t code = 1; code <= kLastBaseDirectory; ++code) {
    if (code > 1) text.append(", ");
    text.append(std::to_string(code));
  }
  return text;
}

Result<BaseDirectory> directory_argument(const CommandArgs& args) {
  // Read as a JSON value first so that a number out of range is reported as given.
  Result<nlohmann::json> value = args.required<nlohmann::json>("directory");
  if (!value) return value.error();
  if (!value->is_number()) {
    // A value that is not a number is read again as the expected type only to get that reader's
    // type error.
    Result<std::uint16_t> wrong_type = args.required<std::uint16_t>("directory");
    return wrong_type.error();
  }
  // For example, 0, 24 and 1.5 are all rejected, and the message quotes the value as given, such
  // as "invalid value: 1.5, expected one of: 1, ...".
  const bool valid = value->is_number_integer() && value->get<std::int64_t>() >= 1 &&
                     value->get<std::int64_t>() <= kLastBaseDirectory;
  if (!valid) {
    return args.invalid("directory", "invalid value: " + value->dump() + ", " + expected_codes());
  }
  // The range check above makes this cast match one of the enumerators.
  return static_cast<BaseDirectory>(value->get<std::uint16_t>());
}

Result<nlohmann::json> text_reply(Result<std::string> text) {
  if (!text) return text.error();
  return nlohmann::json(std::move(text).value());
}

Result<nlohmann::json> resolve_directory_command(const CommandCall& c) {
  Result<BaseDirectory> directory = directory_argument(c.args);
  if (!directory) return directory.error();
  Result<std::optional<std::string>> path = c.args.optional<std::string>("path");
  if (!path) return path.error();
  const platform::Platform& platform = c.app.platform();
  // Folder paths the platform gives are converted to UTF-8 text before they are joined.
  auto lookup = [&platform](platform::KnownFolder known) -> std::optional<std::string> {
    auto folder = platform.known_folder(known);
    if (!folder) return std::nullopt;
    return path_text(*folder);
  };
  return text_reply(resolve_directory(host_path_rules(), *directory, lookup,
                                      c.app.context().configuration.identifier, *path));
}

Result<nlohmann::json> resolve_command(const CommandCall& c) {
  Result<std::vector<std::string>> paths = c.args.required<std::vector<std::string>>("paths");
  if (!paths) return paths.error();
  std::error_code error;
  // Relative paths are resolved against the process's current directory, and failing to read it
  // ends the command.
  std::filesystem::path current = std::filesystem::current_path(error);
  if (error) return fail("failed to read current dir: " + error.message());
  return nlohmann::json(resolve(host_path_rules(), path_text(current), *paths));
}

// A command whose one argument is the text "path".
template <class Reply>
CommandHandler on_path(Reply (*answer)(PathRules, std::string_view)) {
  return [answer](const CommandCall& c) -> Result<nlohmann::json> {
    Result<std::string> path = c.args.required<std::string>("path");
    if (!path) return path.error();
    Reply reply = answer(host_path_rules(), *path);
    if constexpr (std::is_same_v<Reply, Result<std::string>>) {
      return text_reply(std::move(reply));
    } else {
      return nlohmann::json(reply);
    }
  };
}

}  // namespace

std::unique_ptr<Plugin> make_group(std::vector<std::string> page_scripts) {
  CommandTable commands{
      {"resolve_directory", resolve_directory_command},
      {"resolve", resolve_command},
      {"normalize", on_path(&normalize)},
      {"join",
       [](const CommandCall& c) -> Result<nlohmann::json> {
         Result<std::vector<std::string>> paths =
             c.args.required<std::vector<std::string>>("paths");
         if (!paths) return paths.error();
         // "paths" must be an array of strings, and they are joined in the given order.
         return nlohmann::json(join(host_path_rules(), *paths));
       }},
      {"dirname", on_path(&dirname)},
      {"extname", on_path(&extname)},
      {"basename",
       [](const CommandCall& c) -> Result<nlohmann::json> {
         Result<std::string> path = c.args.required<std::string>("path");
         if (!path) return path.error();
         Result<std::optional<std::string>> ext = c.args.optional<std::string>("ext");
         if (!ext) return ext.error();
         // "ext" may be absent, in which case no extension is passed.
         return text_reply(basename(host_path_rules(), *path, *ext));
       }},
      {"is_absolute", on_path(&is_absolute)},
  };
  // The page scripts given to make_group are passed on with the group.
  return std::make_unique<CommandGroup>("path", std::move(commands), std::move(page_scripts));
}

}  // namespace tarnwell::commands::path
