// Parameter values over time: a constant, or keys with linear or step interpolation.
#include "kestrane_host/Host.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>

namespace khost {

namespace {
// Holds a parameter's value over time as a fixed-size vector of components, either one constant or
// keys kept sorted by time in a map. value clamps to the first or last key outside the key range,
// and between keys it either steps or interpolates linearly, with optional rounding for integer
// parameters. derivative and integral follow the same piecewise shape. Every stored vector is
// resized to the component count, so the per-component loops can index without checks.
std::vector<double> sized(std::vector<double> v, int n) {
  v.resize(static_cast<size_t>(n), 0.0);
  return v;
}
}  // namespace

Curve::Curve(int components, Interp interp, bool roundToInt)
    : components_(std::max(components, 0)), interp_(interp), round_(roundToInt),
      constant_(static_cast<size_t>(components_), 0.0) {}

void Curve::setConstant(const std::vector<double>& v) { constant_ = sized(v, components_); }

void Curve::setKey(double time, const std::vector<double>& v) { keys_[time] = sized(v, components_); }

bool Curve::deleteKey(double time) { return keys_.erase(time) > 0; }

void Curve::deleteAllKeys() {
  // The curve keeps the value it had at its first key rather than jumping back.
  if (!keys_.empty()) constant_ = keys_.begin()->second;
  keys_.clear();
}

double Curve::keyTime(int nth) const {
  if (nth < 0 || nth >= numKeys()) throw std::out_of_range("no such key");
  return std::next(keys_.begin(), nth)->first;
}

// Direction 0 asks for a key exactly at time, negative for the last key before it, positive for
// the first key after it, and -1 means none; e.g. keys at 1, 3 and 5 with time 3 give 1, 0 and 2
// respectively.
int Curve::keyIndex(double time, int direction) const {
  if (keys_.empty()) return -1;
  if (direction == 0) {
    auto it = keys_.find(time);
    return it == keys_.end() ? -1 : static_cast<int>(std::distance(keys_.begin(), it));
  }
  if (direction < 0) {
    auto it = keys_.lower_bound(time);  // first key >= time
    if (it == keys_.begin()) return -1;
    return static_cast<int>(std::distance(keys_.begin(), it)) - 1;
  }
  auto it = keys_.upper_bound(time);  // first key > time
  return it == keys_.end() ? -1 : static_cast<int>(std::distance(keys_.begin(), it));
}

std::vector<double> Curve::value(double time) const {
  std::vector<double> v;
  if (keys_.empty()) {
    v = constant_;
  } else if (time <= keys_.begin()->first) {
    v = keys_.begin()->second;
  } else if (time >= keys_.rbegin()->first) {
    v = keys_.rbegin()->second;
  } else {
    auto hi = keys_.upper_bound(time);
    auto lo = std::prev(hi);
    if (interp_ == Interp::Step) {
      v = lo->second;
    } else {
      // u runs from 0 at lo to 1 at hi; e.g. a key of 10 at t=2 and a key of 20 at t=4 read at t=3
      // give u=0.5 and a value of 15.
      const double u = (time - lo->first) / (hi->first - lo->first);
      v.resize(static_cast<size_t>(components_));
      for (int c = 0; c < components_; ++c) v[c] = lo->second[c] + (hi->second[c] - lo->second[c]) * u;
    }
  }
  // Rounding comes after interpolation, so an integer curve going from 1 to 2 already reads 2 at
  // the halfway point.
  if (round_)
    for (double& x : v) x = std::round(x);
  return v;
}

std::vector<double> Curve::derivative(double time) const {
  std::vector<double> d(static_cast<size_t>(components_), 0.0);
  if (interp_ == Interp::Step || keys_.size() < 2) return d;
  // Outside the key range, and at the last key itself, the value is flat and the slope is zero; at
  // the first key the slope is that of the first segment.
  if (time < keys_.begin()->first || time >= keys_.rbegin()->first) return d;
  auto hi = keys_.upper_bound(time);
  auto lo = std::prev(hi);
  for (int c = 0; c < components_; ++c) d[c] = (hi->second[c] - lo->second[c]) / (hi->first - lo->first);
  return d;
}

std::vector<double> Curve::integral(double t1, double t2) const {
  std::vector<double> sum(static_cast<size_t>(components_), 0.0);
  // Reversed bounds give the negated integral over the forward range.
  if (t2 < t1) {
    sum = integral(t2, t1);
    for (double& x : sum) x = -x;
    return sum;
  }
  // Between consecutive break points the curve is linear (or constant), so a
  // trapezoid (or a rectangle) is exact. Rounding of integer curves is ignored.
  std::vector<double> pts{t1};
  for (const auto& k : keys_)
    if (k.first > t1 && k.first < t2) pts.push_back(k.first);
  pts.push_back(t2);
  Curve plain = *this;
  plain.round_ = false;
  // E.g. linear keys of 0 at t=0 and 10 at t=2 integrated from 0 to 1 give points {0, 1}, values 0
  // and 5, and a sum of (0+5)*0.5*1 = 2.5.
  for (size_t k = 0; k + 1 < pts.size(); ++k) {
    const double a = pts[k], b = pts[k + 1];
    const std::vector<double> va = plain.value(a);
    const std::vector<double> vb = interp_ == Interp::Step ? va : plain.value(b);
    for (int c = 0; c < components_; ++c) sum[c] += (va[c] + vb[c]) * 0.5 * (b - a);
  }
  return sum;
}

}  // namespace khost
