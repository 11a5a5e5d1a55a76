// The effects under test and one loaded harness per effect, shared by the
// reliability and concurrency tests of this executable.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Fixture.h"
#include "probe.h"

namespace kreliability {

// Every effect bundle of this build, by name ("Punch", "Tone", ...).
std::vector<std::string> builtEffects();

struct Subject {
  std::unique_ptr<ktest::EffectHarness> harness;
  std::vector<kprobe::ParamInfo> page;
};

// Loaded on first use and kept for the process (one host drives each bundle).
Subject& subject(const std::string& effect);

}  // namespace kreliability
