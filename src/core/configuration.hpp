#ifndef RIDAZ_CORE_CONFIGURATION_HPP
#define RIDAZ_CORE_CONFIGURATION_HPP

// Typed option store. Each option is also declared on a command-line parser
// bound to the stored value, so a front end that parses a command line
// fills this same store. The parser only lives in configuration.cpp.

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace CLI {
class App;
}

namespace ridaz {

class Configuration {
 public:
  Configuration();
  ~Configuration();
  // The parser holds references into the maps: never copied or moved.
  Configuration(Configuration const&) = delete;
  Configuration& operator=(Configuration const&) = delete;

  // A name not registered with the requested type throws
  // InvalidParameterError "Undefined option <name>".
  bool get_boolean_value(std::string const& name) const;
  long get_integer_value(std::string const& name) const;
  double get_float_value(std::string const& name) const;
  std::string const& get_string_value(std::string const& name) const;
  std::vector<std::string> const& get_vector_string_value(
      std::string const& name) const;

  // The value of a string or list option registered with a set of allowed
  // values, for a reader that acts on it: a text outside the set (or the
  // default) throws InvalidParameterError naming it and the accepted ones.
  // The setters take any text, so a misspelt value is caught here, where
  // it would otherwise select nothing without a word.
  std::string const& get_choice(std::string const& name) const;
  std::vector<std::string> const& get_choices(std::string const& name) const;

  // Never registers and takes any value: allowed sets bind the command line
  // and the readers of get_choice, not the store.
  void set_value(std::string const& name, bool value);
  void set_value(std::string const& name, long value);
  void set_value(std::string const& name, double value);
  void set_value(std::string const& name, std::string const& value);
  // Without this a string literal would pick the bool overload.
  void set_value(std::string const& name, char const* value);
  void set_value(std::string const& name,
                 std::vector<std::string> const& value);

  // A short name of 0 means none; the group "generic" stays in the
  // parser's default group. An empty allowed set accepts any value.
  void add_boolean_option(std::string const& name, std::string const& help,
                          std::string const& group, char short_name);
  void add_integer_option(std::string const& name, std::string const& help,
                          std::string const& group, long default_value,
                          char short_name);
  void add_float_option(std::string const& name, std::string const& help,
                        std::string const& group, double default_value,
                        char short_name);
  void add_string_option(std::string const& name, std::string const& help,
                         std::string const& group,
                         std::string const& default_value,
                         std::unordered_set<std::string> const& allowed,
                         char short_name);
  void add_vector_string_option(
      std::string const& name, std::string const& help,
      std::string const& group,
      std::vector<std::string> const& default_value,
      std::unordered_set<std::string> const& allowed, char short_name);

  // 0 on success, 1 after printing the help, else the parser's exit code.
  // Binds "input-files" to input_files, so it may run once per store.
  int parse_from_command_line(int argc, char** argv,
                              std::vector<std::string>& input_files);

 private:
  void accept_only(std::string const& name,
                   std::unordered_set<std::string> const& allowed,
                   std::vector<std::string> const& defaults);
  void check_accepted(std::string const& name, std::string const& value) const;

  std::unique_ptr<CLI::App> parser_;
  std::unordered_map<std::string, bool> boolean_options_;
  std::unordered_map<std::string, long> integer_options_;
  std::unordered_map<std::string, double> float_options_;
  std::unordered_map<std::string, std::string> string_options_;
  std::unordered_map<std::string, std::vector<std::string>> list_options_;
  // The values each option with a fixed set of them accepts, sorted so
  // that messages list them in a stable order.
  std::unordered_map<std::string, std::vector<std::string>> accepted_values_;
  bool input_files_declared_ = false;
};

}  // namespace ridaz

#endif
