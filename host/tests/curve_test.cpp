/*
 * Exercises khost::Curve through its public calls. A curve with no keys returns its constant at
 * every time, while a keyed curve interpolates between keys and holds the end keys' values outside
 * them. The tests also cover step and rounding modes, key lookup by index and direction, deletion,
 * and padding of short values to the component count. Derivatives and integrals are checked on the
 * same piecewise shapes, so each expected number can be traced by hand.
 */
#include "kestrane_host/Host.h"

#include <gtest/gtest.h>

using khost::Curve;

TEST(Curve, ConstantWithoutKeys) {
  Curve c(2);
  c.setConstant({1.5, -2});
  EXPECT_FALSE(c.animated());
  EXPECT_EQ(c.value(-100), (std::vector<double>{1.5, -2}));
  EXPECT_EQ(c.value(100), (std::vector<double>{1.5, -2}));
  EXPECT_EQ(c.derivative(3), (std::vector<double>{0, 0}));
  // The integral of a constant over 0..2 is twice each component: 1.5*2 = 3 and -2*2 = -4.
  EXPECT_EQ(c.integral(0, 2), (std::vector<double>{3, -4}));
}

TEST(Curve, LinearKeysHoldOutside) {
  Curve c;
  c.setConstant({7});
  c.setKey(10, {1});
  c.setKey(20, {3});
  EXPECT_TRUE(c.animated());
  EXPECT_DOUBLE_EQ(c.value(0)[0], 1);  // before the first key: its value, not the constant
  EXPECT_DOUBLE_EQ(c.value(10)[0], 1);
  EXPECT_DOUBLE_EQ(c.value(15)[0], 2);
  // 17.5 is three quarters of the way from 10 to 20, so the value is 1 + 0.75*(3-1) = 2.5.
  EXPECT_DOUBLE_EQ(c.value(17.5)[0], 2.5);
  EXPECT_DOUBLE_EQ(c.value(20)[0], 3);
  EXPECT_DOUBLE_EQ(c.value(99)[0], 3);
  // The slope between the keys is (3-1)/(20-10) = 0.2. Past the last key the value is held, so the
  // slope there is 0.
  EXPECT_DOUBLE_EQ(c.derivative(12)[0], 0.2);
  EXPECT_DOUBLE_EQ(c.derivative(25)[0], 0);
  // 0..10 flat at 1, 10..20 ramps 1..3 (area 20), 20..30 flat at 3.
  EXPECT_DOUBLE_EQ(c.integral(0, 30)[0], 10 + 20 + 30);
  // Swapping the limits negates the result.
  EXPECT_DOUBLE_EQ(c.integral(30, 0)[0], -60);
}

TEST(Curve, StepAndRoundedKeys) {
  Curve step(1, Curve::Interp::Step);
  step.setKey(0, {0});
  step.setKey(10, {2});
  EXPECT_DOUBLE_EQ(step.value(9.99)[0], 0);
  EXPECT_DOUBLE_EQ(step.value(10)[0], 2);
  // Step holds 0 over 0..10 and 2 over 10..20, which gives 0*10 + 2*10 = 20.
  EXPECT_DOUBLE_EQ(step.integral(0, 20)[0], 20);

  Curve ints(1, Curve::Interp::Linear, true);
  ints.setKey(0, {0});
  ints.setKey(4, {3});
  EXPECT_DOUBLE_EQ(ints.value(1)[0], 1);  // 0.75 rounds up
  EXPECT_DOUBLE_EQ(ints.value(2)[0], 2);  // 1.5 rounds away from zero
  // Time 0.5 interpolates to 0.375, which rounds to 0.
  EXPECT_DOUBLE_EQ(ints.value(0.5)[0], 0);
}

TEST(Curve, KeyIndicesAndDeletion) {
  Curve c;
  c.setKey(1, {10});
  c.setKey(5, {50});
  c.setKey(3, {30});
  ASSERT_EQ(c.numKeys(), 3);
  // Keys are kept sorted by time whatever the insertion order, so index 1 is the key at time 3.
  EXPECT_DOUBLE_EQ(c.keyTime(1), 3);
  EXPECT_THROW(c.keyTime(3), std::out_of_range);
  // keyIndex(t, 0) needs a key exactly at t. Direction -1 asks for the nearest key before t and 1
  // for the nearest after, and -1 comes back when there is none.
  EXPECT_EQ(c.keyIndex(3, 0), 1);
  EXPECT_EQ(c.keyIndex(4, 0), -1);
  EXPECT_EQ(c.keyIndex(3, -1), 0);
  EXPECT_EQ(c.keyIndex(3, 1), 2);
  EXPECT_EQ(c.keyIndex(1, -1), -1);
  EXPECT_EQ(c.keyIndex(5, 1), -1);
  EXPECT_TRUE(c.deleteKey(3));
  EXPECT_FALSE(c.deleteKey(3));
  // Interpolating 10..50 over times 1..5 at time 3 gives 10 + 0.5*40 = 30, which is the same value
  // the deleted key had.
  EXPECT_DOUBLE_EQ(c.value(3)[0], 30);  // now between 1 and 5
  c.deleteAllKeys();
  EXPECT_FALSE(c.animated());
  EXPECT_DOUBLE_EQ(c.value(100)[0], 10);  // keeps the first key's value
}

TEST(Curve, ValuesArePaddedToComponents) {
  Curve c(3);
  c.setKey(0, {1});
  // Only the first component was given, so the other two are filled with 0.
  EXPECT_EQ(c.value(0), (std::vector<double>{1, 0, 0}));
}
