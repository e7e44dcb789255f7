/*
 * Declares the program's options and holds their values in one map per value type. The parser is
 * bound to the map entries, so parsing writes directly into the storage that the getters read and
 * the setters change. An option must therefore be declared before it is parsed, set or read.
 * Allowed values are checked twice: by the parser for typed text, and by get_choice and
 * get_choices on reading, which also covers values stored through set_value.
 */
#include "core/configuration.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <sstream>

#include "core/errors.hpp"

namespace ridaz {

namespace {

// Looks up without ever inserting, so a misspelt name raises an error instead of creating an
// option. A name declared with another type counts as undefined too, because each type has its own
// map.
template <class Map>
auto& find_option(Map& map, std::string const& name) {
  auto it = map.find(name);
  if (it == map.end()) throw InvalidParameterError("Undefined option " + name);
  return it->second;
}

// Builds the parser's name syntax: "target" with 't' gives "-t,--target", and with 0 just
// "--target".
std::string option_text(std::string const& name, char short_name) {
  std::string text;
  if (short_name != 0) {
    text += '-';
    text += short_name;
    text += ',';
  }
  return text + "--" + name;
}

// Options of the group "generic" stay in the parser's default help section; a group "solver" gets
// the section "solver options".
void place_in_group(CLI::Option* option, std::string const& group) {
  if (group != "generic") option->group(group + " options");
}

// An empty set means no restriction; passed on as a check, it would refuse every value.
void restrict_to(CLI::Option* option, std::unordered_set<std::string> const& allowed) {
  if (!allowed.empty()) option->check(CLI::IsMember(allowed));
}

}  // namespace

Configuration::Configuration() : parser_(new CLI::App("", "")) {
  boolean_options_["version"] = false;
  parser_->add_flag("-v,--version", boolean_options_["version"], "Print version");
  string_options_["function"] = "";
  std::unordered_set<std::string> const functions{
      "code-generate", "convert-to", "solve", "transform", "validate", "trace-to-plan", "repl"};
  // A name without dashes makes this a positional argument.
  restrict_to(parser_->add_option("function", string_options_["function"],
                                  "Indicates the action to perform."),
              functions);
  // The same names again for get_choice, since the parser's check does not see values stored by
  // set_value. The default is listed as well, so reading the option when no function was given
  // does not throw.
  accept_only("function", functions, {""});
}

Configuration::~Configuration() = default;

bool Configuration::get_boolean_value(std::string const& name) const {
  return find_option(boolean_options_, name);
}
long Configuration::get_integer_value(std::string const& name) const {
  return find_option(integer_options_, name);
}
double Configuration::get_float_value(std::string const& name) const {
  return find_option(float_options_, name);
}
std::string const& Configuration::get_string_value(std::string const& name) const {
  return find_option(string_options_, name);
}
std::vector<std::string> const& Configuration::get_vector_string_value(
    std::string const& name) const {
  return find_option(list_options_, name);
}

// Throws for a value outside the accepted list, where get_string_value returns whatever is stored.
std::string const& Configuration::get_choice(std::string const& name) const {
  std::string const& value = get_string_value(name);
  check_accepted(name, value);
  return value;
}
std::vector<std::string> const& Configuration::get_choices(std::string const& name) const {
  std::vector<std::string> const& values = get_vector_string_value(name);
  // One refused element fails the whole call; an empty list passes.
  for (std::string const& value : values) check_accepted(name, value);
  return values;
}

// The setters replace the value of a declared option and do not consult the accepted values; a
// wrong choice shows up only when it is read through get_choice or get_choices.
void Configuration::set_value(std::string const& name, bool value) {
  find_option(boolean_options_, name) = value;
}
void Configuration::set_value(std::string const& name, long value) {
  find_option(integer_options_, name) = value;
}
void Configuration::set_value(std::string const& name, double value) {
  find_option(float_options_, name) = value;
}
void Configuration::set_value(std::string const& name, std::string const& value) {
  find_option(string_options_, name) = value;
}
// Without this overload a string literal would select the bool one, because the conversion from
// pointer to bool is preferred to constructing a std::string.
void Configuration::set_value(std::string const& name, char const* value) {
  if (value == nullptr) throw InvalidParameterError("No text given for option " + name);
  set_value(name, std::string(value));
}
void Configuration::set_value(std::string const& name, std::vector<std::string> const& value) {
  find_option(list_options_, name) = value;
}

// The default stays acceptable even when it is none of the allowed values
// (an empty "target" means no conversion): an option left alone is never
// refused.
void Configuration::accept_only(std::string const& name,
                                std::unordered_set<std::string> const& allowed,
                                std::vector<std::string> const& defaults) {
  // Declaring an option without allowed values also removes a list kept under its name, so that
  // check_accepted lets everything through.
  if (allowed.empty()) {
    accepted_values_.erase(name);
    return;
  }
  std::vector<std::string>& accepted = accepted_values_[name];
  accepted.assign(allowed.begin(), allowed.end());
  for (std::string const& value : defaults)
    if (allowed.count(value) == 0) accepted.push_back(value);
  // check_accepted relies on this order for its binary search, and its message lists the values in
  // it. Allowed b, a with default c becomes a, b, c; a default given twice is reduced to one
  // entry.
  std::sort(accepted.begin(), accepted.end());
  accepted.erase(std::unique(accepted.begin(), accepted.end()), accepted.end());
}

void Configuration::check_accepted(std::string const& name, std::string const& value) const {
  auto found = accepted_values_.find(name);
  // An option without a list accepts any value.
  if (found == accepted_values_.end()) return;
  std::vector<std::string> const& accepted = found->second;
  if (std::binary_search(accepted.begin(), accepted.end(), value)) return;
  std::ostringstream text;
  text << "Option " << name << " does not accept the value '" << value
       << "'; accepted values:";
  // Starts as a plain space after the colon and becomes a comma from the second value on:
  // "accepted values: 'a', 'b'".
  char const* separator = " ";
  for (std::string const& each : accepted) {
    text << separator << "'" << each << "'";
    separator = ", ";
  }
  throw InvalidParameterError(text.str());
}

// The parser is bound to the value inside the map: the maps keep their
// elements in place, so the reference stays valid as options are added.
void Configuration::add_boolean_option(std::string const& name, std::string const& help,
                                       std::string const& group, char short_name) {
  bool& value = boolean_options_[name];
  value = false;
  place_in_group(parser_->add_flag(option_text(name, short_name), value, help), group);
}

void Configuration::add_integer_option(std::string const& name, std::string const& help,
                                       std::string const& group, long default_value,
                                       char short_name) {
  long& value = integer_options_[name];
  // Stored before parsing because the parser leaves the variable untouched when the option is not
  // given. The other option kinds rely on this as well.
  value = default_value;
  place_in_group(parser_->add_option(option_text(name, short_name), value, help), group);
}

void Configuration::add_float_option(std::string const& name, std::string const& help,
                                     std::string const& group, double default_value,
                                     char short_name) {
  double& value = float_options_[name];
  value = default_value;
  place_in_group(parser_->add_option(option_text(name, short_name), value, help), group);
}

void Configuration::add_string_option(std::string const& name, std::string const& help,
                                      std::string const& group, std::string const& default_value,
                                      std::unordered_set<std::string> const& allowed,
                                      char short_name) {
  std::string& value = string_options_[name];
  value = default_value;
  CLI::Option* option = parser_->add_option(option_text(name, short_name), value, help);
  place_in_group(option, group);
  // Applies to typed text only. A default outside `allowed` is thus refused when typed, yet
  // accepted by get_choice when the option is left alone.
  restrict_to(option, allowed);
  accept_only(name, allowed, {default_value});
}

void Configuration::add_vector_string_option(std::string const& name, std::string const& help,
                                             std::string const& group,
                                             std::vector<std::string> const& default_value,
                                             std::unordered_set<std::string> const& allowed,
                                             char short_name) {
  std::vector<std::string>& value = list_options_[name];
  value = default_value;
  CLI::Option* option = parser_->add_option(option_text(name, short_name), value, help);
  place_in_group(option, group);
  restrict_to(option, allowed);
  // Each element of the default becomes acceptable on its own, also in a combination that differs
  // from the default list.
  accept_only(name, allowed, default_value);
}

// Returns 0 when the program may go on and a non-zero code otherwise, after printing the help or
// the error. It can be called once per object, and the options have to be declared before it.
int Configuration::parse_from_command_line(int argc, char** argv,
                                           std::vector<std::string>& input_files) {
  // The parser does not notice a second positional of the same name; it
  // would keep writing into the first call's vector, which may be gone.
  if (input_files_declared_) throw CLI::OptionAlreadyAdded("input-files");
  // Declared after "function", so the first positional argument names the action and the following
  // ones are the input files.
  parser_->add_option("input-files", input_files, "The list of input files.");
  // Set before parsing, so a failed parse counts as the one call too.
  input_files_declared_ = true;
  try {
    parser_->parse(argc, argv);
  } catch (CLI::ParseError const& e) {
    // Handled apart because the parser's own exit returns 0 for a help request, which the caller
    // would take as a successful parse.
    if (e.get_name() == "CallForHelp") {
      std::cout << parser_->help();
      return 1;
    }
    return parser_->exit(e);
  }
  return 0;
}

}  // namespace ridaz
