/*
 * Unit tests for PropertySet, a named store of typed, multi-valued properties, and for the C
 * property suite that reaches it through an opaque handle. The C++ setters and getters are checked
 * directly. Each suite call then goes through S() against the handle() of a live set. The tests
 * pin down the rules the suite keeps: status codes instead of exceptions, and handles that stop
 * resolving once their set is destroyed. They also cover access modes that limit which writes
 * succeed, and string pointers that stay readable while the set grows.
 */
#include "kestrane_host/Host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

using khost::PropertySet;

namespace {
// Returns the suite by reference so tests can write S().propGetInt(...); it relies on
// propertySuite() giving a non-null suite.
const OfxPropertySuiteV1& S() { return *khost::propertySuite(); }
}  // namespace

TEST(PropertySet, TypedValuesAndDimensions) {
  PropertySet p;
  p.setInt("i", 3);
  p.setDoubles("d", {1.5, 2.5});
  p.setString("s", "abc", 1);  // grows, index 0 empty
  p.setPointer("p", &p);
  EXPECT_TRUE(p.has("i"));
  EXPECT_FALSE(p.has("missing"));
  EXPECT_EQ(p.dimension("missing"), 0);
  EXPECT_EQ(p.dimension("d"), 2);
  // Setting index 1 of a new string made two slots, so the dimension is 2 and slot 0 reads back as
  // an empty string.
  EXPECT_EQ(p.dimension("s"), 2);
  EXPECT_EQ(p.getString("s", 0), "");
  EXPECT_EQ(p.getString("s", 1), "abc");
  EXPECT_EQ(p.getInt("i"), 3);
  EXPECT_DOUBLE_EQ(p.getDouble("d", 1), 2.5);
  EXPECT_EQ(p.getPointer("p"), &p);
  EXPECT_EQ(p.type("d"), "double");
  EXPECT_EQ(p.type("missing"), "");
  // names() keeps insertion order (i, d, s, p), not sorted order.
  EXPECT_EQ(p.names(), (std::vector<std::string>{"i", "d", "s", "p"}));
  p.erase("d");
  EXPECT_EQ(p.names(), (std::vector<std::string>{"i", "s", "p"}));
  EXPECT_EQ(p.getInt("i"), 3);  // the index survives an erase
}

// Every getter failure surfaces as std::out_of_range: an unknown name, a type mismatch (int read
// as double or as strings), or an index outside 0..dimension-1, including -1.
TEST(PropertySet, GettersThrowOnMissingWrongTypeAndBadIndex) {
  PropertySet p;
  p.setInt("i", 1);
  EXPECT_THROW(p.getInt("nope"), std::out_of_range);
  EXPECT_THROW(p.getDouble("i"), std::out_of_range);
  EXPECT_THROW(p.getInt("i", 1), std::out_of_range);
  EXPECT_THROW(p.getInt("i", -1), std::out_of_range);
  EXPECT_THROW(p.getStrings("i"), std::out_of_range);
}

// A setter of another type replaces the property outright: the three ints are dropped and x
// becomes a one-element string.
TEST(PropertySet, SetterWithOtherTypeReplacesProperty) {
  PropertySet p;
  p.setInts("x", {1, 2, 3});
  p.setString("x", "now a string");
  EXPECT_EQ(p.type("x"), "string");
  EXPECT_EQ(p.dimension("x"), 1);
}

// A copy gets its own values and its own handle. fromHandle maps a handle back to the set that
// owns it and gives nullptr once that set is destroyed.
TEST(PropertySet, CopiesAreIndependentLiveHandles) {
  PropertySet a;
  a.setInt("v", 1);
  PropertySet b = a;
  b.setInt("v", 2);
  EXPECT_EQ(a.getInt("v"), 1);
  EXPECT_NE(a.handle(), b.handle());
  EXPECT_EQ(PropertySet::fromHandle(b.handle()), &b);
  OfxPropertySetHandle dead;
  {
    PropertySet c;
    dead = c.handle();
    EXPECT_EQ(PropertySet::fromHandle(dead), &c);
  }
  // c has left scope, so its old handle no longer resolves.
  EXPECT_EQ(PropertySet::fromHandle(dead), nullptr);
}

// Suite reads report failures as status codes. Index 2 of a two-element property, or -1, gives
// kOfxStatErrBadIndex. Reading ints as a double gives kOfxStatErrValue. An unknown or null name
// gives kOfxStatErrUnknown.
TEST(PropertySuite, ReadsCheckTypeIndexAndName) {
  PropertySet p;
  p.setInts("ints", {4, 5});
  p.setString("str", "hello");
  const auto h = p.handle();
  int i = 0;
  double d = 0;
  char* s = nullptr;
  EXPECT_EQ(S().propGetInt(h, "ints", 1, &i), kOfxStatOK);
  EXPECT_EQ(i, 5);
  EXPECT_EQ(S().propGetInt(h, "ints", 2, &i), kOfxStatErrBadIndex);
  EXPECT_EQ(S().propGetInt(h, "ints", -1, &i), kOfxStatErrBadIndex);
  EXPECT_EQ(S().propGetDouble(h, "ints", 0, &d), kOfxStatErrValue);
  EXPECT_EQ(S().propGetInt(h, "missing", 0, &i), kOfxStatErrUnknown);
  EXPECT_EQ(S().propGetInt(h, nullptr, 0, &i), kOfxStatErrUnknown);
  EXPECT_EQ(S().propGetString(h, "str", 0, &s), kOfxStatOK);
  EXPECT_STREQ(s, "hello");
  int two[2] = {0, 0};
  EXPECT_EQ(S().propGetIntN(h, "ints", 2, two), kOfxStatOK);
  EXPECT_EQ(two[0], 4);
  EXPECT_EQ(two[1], 5);
  int three[3];
  // propGetIntN needs exactly count values; asking for 3 from a two-element property is a bad
  // index, not a partial read.
  EXPECT_EQ(S().propGetIntN(h, "ints", 3, three), kOfxStatErrBadIndex);
  int dim = -1;
  EXPECT_EQ(S().propGetDimension(h, "ints", &dim), kOfxStatOK);
  EXPECT_EQ(dim, 2);
  EXPECT_EQ(S().propGetDimension(h, "missing", &dim), kOfxStatErrUnknown);
}

// Handles are checked before use. Null, and an address no PropertySet handed out, both give
// kOfxStatErrBadHandle for get, set, dimension and reset.
TEST(PropertySuite, BadHandlesAreRefusedNotDereferenced) {
  int i = 0;
  EXPECT_EQ(S().propGetInt(nullptr, "x", 0, &i), kOfxStatErrBadHandle);
  EXPECT_EQ(S().propSetInt(nullptr, "x", 0, 1), kOfxStatErrBadHandle);
  // An address that was never a property set.
  int garbage[16] = {};
  auto bogus = reinterpret_cast<OfxPropertySetHandle>(garbage);
  EXPECT_EQ(S().propGetInt(bogus, "x", 0, &i), kOfxStatErrBadHandle);
  EXPECT_EQ(S().propSetString(bogus, "x", 0, "y"), kOfxStatErrBadHandle);
  int dim = 0;
  EXPECT_EQ(S().propGetDimension(bogus, "x", &dim), kOfxStatErrBadHandle);
  EXPECT_EQ(S().propReset(bogus, "x"), kOfxStatErrBadHandle);
}

// On an open set a write may create a property or append exactly at index == dimension. Index 3 on
// a two-element list would leave a hole and fails, and a new property must start at index 0.
TEST(PropertySuite, OpenSetsCreateAndAppend) {
  PropertySet p;  // Open by default, like a descriptor
  const auto h = p.handle();
  EXPECT_EQ(S().propSetString(h, "list", 0, "a"), kOfxStatOK);
  EXPECT_EQ(S().propSetString(h, "list", 1, "b"), kOfxStatOK);  // append at the end
  EXPECT_EQ(S().propSetString(h, "list", 3, "d"), kOfxStatErrBadIndex);  // no holes
  EXPECT_EQ(p.getStrings("list"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(S().propSetInt(h, "list", 0, 1), kOfxStatErrValue);  // type is fixed once made
  EXPECT_EQ(S().propSetInt(h, "fresh", 1, 1), kOfxStatErrBadIndex);
  const double dv[3] = {1, 2, 3};
  EXPECT_EQ(S().propSetDoubleN(h, "dn", 3, dv), kOfxStatOK);
  EXPECT_EQ(p.getDoubles("dn"), (std::vector<double>{1, 2, 3}));
  const char* sv[2] = {"x", nullptr};
  // A null string is refused with kOfxStatErrValue, whether it is one entry of an array or the
  // single value.
  EXPECT_EQ(S().propSetStringN(h, "sn", 2, sv), kOfxStatErrValue);
  EXPECT_EQ(S().propSetString(h, "s", 0, nullptr), kOfxStatErrValue);
}

// Existing access lets writes reach only names already present; other names give
// kOfxStatErrUnknown and nothing is created. ReadOnly refuses known names with kOfxStatErrValue,
// leaving the value at 7.
TEST(PropertySuite, ExistingAndReadOnlySets) {
  PropertySet p;
  p.setInt("known", 1);
  p.setAccess(PropertySet::Access::Existing);
  EXPECT_EQ(S().propSetInt(p.handle(), "known", 0, 7), kOfxStatOK);
  EXPECT_EQ(p.getInt("known"), 7);
  EXPECT_EQ(S().propSetInt(p.handle(), "unknown", 0, 7), kOfxStatErrUnknown);
  EXPECT_FALSE(p.has("unknown"));
  p.setAccess(PropertySet::Access::ReadOnly);
  EXPECT_EQ(S().propSetInt(p.handle(), "known", 0, 9), kOfxStatErrValue);
  EXPECT_EQ(p.getInt("known"), 7);
  EXPECT_EQ(S().propSetInt(p.handle(), "unknown", 0, 9), kOfxStatErrUnknown);
}

// The pointer is taken before 200 inserts, a second slot on a, and a copy of the set, each of
// which could move stored strings; it must still read short afterwards.
TEST(PropertySuite, StringsStayValidWhileTheSetGrows) {
  PropertySet p;
  p.setString("a", "short");  // small enough to live inside a std::string
  char* before = nullptr;
  ASSERT_EQ(S().propGetString(p.handle(), "a", 0, &before), kOfxStatOK);
  for (int k = 0; k < 200; ++k) p.setInt("grow" + std::to_string(k), k);
  p.setString("a", "second", 1);
  PropertySet copy = p;
  EXPECT_STREQ(before, "short");
}

// With lenient reads, a missing property reads as 0, or as an empty non-null string, and the call
// returns kOfxStatOK.
TEST(PropertySuite, LenientReadsGiveZeros) {
  PropertySet p;
  p.setLenientReads(true);
  int i = 5;
  char* s = nullptr;
  EXPECT_EQ(S().propGetInt(p.handle(), "nothing", 0, &i), kOfxStatOK);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(S().propGetString(p.handle(), "nothing", 0, &s), kOfxStatOK);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "");
}

// snapshotDefaults records current values so propReset can restore them, taking the label from
// changed back to default label. rejectOnSet makes writes to listed names fail with
// kOfxStatErrUnknown without creating them.
TEST(PropertySuite, RejectedNamesAndReset) {
  PropertySet p;
  p.setString(kOfxPropLabel, "default label");
  p.snapshotDefaults();
  p.rejectOnSet({kOfxImageEffectPropOpenCLRenderSupported});
  EXPECT_EQ(S().propSetString(p.handle(), kOfxImageEffectPropOpenCLRenderSupported, 0, "true"), kOfxStatErrUnknown);
  EXPECT_FALSE(p.has(kOfxImageEffectPropOpenCLRenderSupported));
  EXPECT_EQ(S().propSetString(p.handle(), kOfxPropLabel, 0, "changed"), kOfxStatOK);
  EXPECT_EQ(S().propReset(p.handle(), kOfxPropLabel), kOfxStatOK);
  EXPECT_EQ(p.getString(kOfxPropLabel), "default label");
  EXPECT_EQ(S().propReset(p.handle(), "missing"), kOfxStatErrUnknown);
}

// format joins values with a comma and a space, quotes strings, prints 0.25 without trailing
// zeros, and gives an empty string for an unknown name.
TEST(PropertySet, FormatForPrinting) {
  PropertySet p;
  p.setInts("i", {1, 2});
  p.setStrings("s", {"a", "b"});
  p.setDouble("d", 0.25);
  EXPECT_EQ(p.format("i"), "1, 2");
  EXPECT_EQ(p.format("s"), "\"a\", \"b\"");
  EXPECT_EQ(p.format("d"), "0.25");
  EXPECT_EQ(p.format("none"), "");
}
