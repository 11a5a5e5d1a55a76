// An effect's parameter page as a table: one row per parameter, in page order,
// with where its value lands in the parameter record. The factory defines the page
// from it, the effect fetches its handles from it and fills the record from it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kestrane {

enum class ParamType { Double, Choice, Boolean };

struct ParamSpec {
  ParamType type = ParamType::Double;
  std::string name;
  std::string label, shortLabel, longLabel;
  std::string hint;  // empty: no hint is set
  double def = 0.0;
  double min = 0.0, max = 1.0;
  double increment = 0.01;
  std::vector<std::string> options;
  std::ptrdiff_t offset = -1;  // byte offset of its record field; -1: on the page only

  // Short and long label when they differ from the label ("1. Punch Amount" / "Punch Amount").
  ParamSpec& shortAndLong(const std::string& s) {
    shortLabel = longLabel = s;
    return *this;
  }
  ParamSpec& withHint(const std::string& h) {
    hint = h;
    return *this;
  }
  ParamSpec& step(double inc) {
    increment = inc;
    return *this;
  }
  ParamSpec& field(std::size_t byteOffset) {
    offset = static_cast<std::ptrdiff_t>(byteOffset);
    return *this;
  }
};

inline ParamSpec Double(const std::string& name, const std::string& label, double def, double min, double max) {
  ParamSpec p;
  p.type = ParamType::Double;
  p.name = name;
  p.label = p.shortLabel = p.longLabel = label;
  p.def = def;
  p.min = min;
  p.max = max;
  return p;
}

inline ParamSpec Choice(const std::string& name, const std::string& label, int def,
                        std::vector<std::string> options) {
  ParamSpec p;
  p.type = ParamType::Choice;
  p.name = name;
  p.label = p.shortLabel = p.longLabel = label;
  p.def = def;
  p.options = std::move(options);
  return p;
}

inline ParamSpec Boolean(const std::string& name, const std::string& label, bool def) {
  ParamSpec p;
  p.type = ParamType::Boolean;
  p.name = name;
  p.label = p.shortLabel = p.longLabel = label;
  p.def = def ? 1.0 : 0.0;
  return p;
}

// The five working colour spaces, or the first three on three-entry pages.
inline std::vector<std::string> colourSpaces(int count = 5) {
  std::vector<std::string> all{"Rec.709", "Rec.2020", "DWG", "LogC3", "LogC4"};
  all.resize(static_cast<std::size_t>(count));
  return all;
}

using Page = std::vector<ParamSpec>;

}  // namespace kestrane
