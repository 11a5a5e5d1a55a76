// The host driving a real (small) plug-in binary end to end.
#include "kestrane_host/Host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace khost;

namespace {

const char* kFilter = kOfxImageEffectContextFilter;

// Turns off printing only; the format tests still read the collected messages through
// host.messages().
HostOptions quiet() {
  HostOptions o;
  o.printMessages = false;
  return o;
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    // KHOST_TEST_PLUGIN names the plug-in binary, and every test starts from a freshly opened
    // bundle.
    bundle = Bundle::open(KHOST_TEST_PLUGIN, &err);
    ASSERT_TRUE(bundle) << err;
  }

  // A gain instance in the filter context.
  std::unique_ptr<Instance> instance(Effect& fx) {
    OfxStatus st = kOfxStatFailed;
    auto inst = fx.createInstance(kFilter, &st);
    EXPECT_EQ(st, kOfxStatOK);
    return inst;
  }

  // Every fetched image must be released exactly once, with no double releases and nothing still
  // held. Tests call this after their renders.
  static void expectBalanced(const Host& host) {
    const HostStats s = host.stats();
    EXPECT_EQ(s.lastRenderFetched, s.lastRenderReleased);
    EXPECT_EQ(s.imagesFetched, s.imagesReleased);
    EXPECT_EQ(s.releaseErrors, 0);
    EXPECT_EQ(s.imagesLeaked, 0);
  }

  std::shared_ptr<Bundle> bundle;
};

}  // namespace

TEST_F(PluginTest, BundleExportsAndPlugins) {
  EXPECT_EQ(bundle->numberOfPlugins(), 3);
  ASSERT_NE(bundle->plugin(0), nullptr);
  EXPECT_STREQ(bundle->plugin(0)->pluginIdentifier, "com.kestrane.test.Gain");
  // Indices outside 0..2 give null, matching the range check in OfxGetPlugin.
  EXPECT_EQ(bundle->plugin(3), nullptr);
  EXPECT_EQ(bundle->plugin(-1), nullptr);
  EXPECT_TRUE(bundle->exports("OfxGetPlugin"));
  EXPECT_FALSE(bundle->exports("NoSuchSymbol"));
}

// Builds a bundle layout by hand with a symlink to the binary, then opens it through the directory
// path with a trailing slash. The directory is removed right after opening, so the later checks
// rely on what open already loaded.
TEST_F(PluginTest, OpensBundleDirectories) {
  const std::string root = "/tmp/khost-bundle-" + std::to_string(getpid());
  const std::string dir = root + "/KhostTestPlugin.ofx.bundle/Contents/Linux-x86-64";
  ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
  ASSERT_EQ(symlink(KHOST_TEST_PLUGIN, (dir + "/KhostTestPlugin.ofx").c_str()), 0);
  std::string err;
  auto b = Bundle::open(root + "/KhostTestPlugin.ofx.bundle/", &err);
  std::system(("rm -rf " + root).c_str());
  ASSERT_TRUE(b) << err;
  EXPECT_EQ(b->numberOfPlugins(), 3);

  EXPECT_FALSE(Bundle::open("/nonexistent/X.ofx.bundle", &err));
  // The error for a missing bundle mentions the binary name X.ofx that it expected to find inside.
  EXPECT_NE(err.find("X.ofx"), std::string::npos);
}

TEST_F(PluginTest, DescribeFillsTheDescriptor) {
  Host host(quiet());
  Effect fx(host, bundle, 0);
  EXPECT_EQ(fx.identifier(), "com.kestrane.test.Gain");
  ASSERT_EQ(fx.describe(), kOfxStatOK);
  EXPECT_TRUE(fx.loaded());
  const PropertySet& p = fx.effectProps();
  EXPECT_EQ(p.getString(kOfxPropType), kOfxTypeImageEffect);
  EXPECT_EQ(p.getString(kOfxPropLabel), "Khost Test Gain");
  EXPECT_EQ(p.getString(kOfxImageEffectPluginPropGrouping), "Kestrane/Test");
  EXPECT_EQ(p.getString(kOfxImageEffectPluginRenderThreadSafety), kOfxImageEffectRenderFullySafe);
  // The CPU variant writes "false" here, while index 2 writes "true".
  EXPECT_EQ(p.getString(kOfxImageEffectPropOpenCLRenderSupported), "false");
  EXPECT_EQ(p.getString(kOfxImageEffectPropCudaRenderSupported), "false");  // host default
  EXPECT_EQ(p.getString(kOfxPluginPropFilePath), bundle->binaryPath());
  EXPECT_EQ(fx.supportedContexts(),
            (std::vector<std::string>{kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}));
  const HostStats st = host.stats();
  // describe also runs the load action, which fetches these suites. Version 2 of the message suite
  // is fetched because this host offers it.
  for (const char* s : {"OfxPropertySuite/1", "OfxImageEffectSuite/1", "OfxParameterSuite/1",
                        "OfxMultiThreadSuite/1", "OfxMessageSuite/2"})
    EXPECT_TRUE(contains(st.suitesFetched, s)) << s;
}

TEST_F(PluginTest, DescribeInContextRecordsClipsAndParamsInOrder) {
  Host host(quiet());
  Effect fx(host, bundle, 0);
  ASSERT_EQ(fx.describeInContext(kFilter), kOfxStatOK);
  const auto& clips = fx.clips(kFilter);
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0].name, "Source");
  EXPECT_EQ(clips[1].name, "Output");
  EXPECT_EQ(clips[0].props.getString(kOfxPropType), kOfxTypeClip);
  EXPECT_EQ(clips[0].props.getStrings(kOfxImageEffectPropSupportedComponents),
            (std::vector<std::string>{kOfxImageComponentRGBA}));
  // The plug-in never sets optional, so the 0 comes from the host's default.
  EXPECT_EQ(clips[0].props.getInt(kOfxImageClipPropOptional), 0);

  const auto& params = fx.params(kFilter);
  ASSERT_EQ(params.size(), 4u);
  EXPECT_EQ(params[0].name, "Controls");
  EXPECT_EQ(params[0].type, kOfxParamTypePage);
  EXPECT_EQ(params[0].props.getStrings(kOfxParamPropPageChild), (std::vector<std::string>{"gain", "channels"}));
  EXPECT_EQ(params[1].name, "gain");
  const ParamDesc* gain = fx.param(kFilter, "gain");
  ASSERT_NE(gain, nullptr);
  EXPECT_EQ(gain->type, kOfxParamTypeDouble);
  EXPECT_EQ(gain->props.getString(kOfxPropLabel), "Gain");
  EXPECT_EQ(gain->props.getString(kOfxParamPropHint), "Multiplies the colour");
  EXPECT_DOUBLE_EQ(gain->props.getDouble(kOfxParamPropDefault), 1.0);
  EXPECT_DOUBLE_EQ(gain->props.getDouble(kOfxParamPropMax), 10.0);
  EXPECT_DOUBLE_EQ(gain->props.getDouble(kOfxParamPropDisplayMax), 4.0);
  // The plug-in does not set Animates either, so 1 is the host's default for a double.
  EXPECT_EQ(gain->props.getInt(kOfxParamPropAnimates), 1);
  const ParamDesc* channels = fx.param(kFilter, "channels");
  ASSERT_NE(channels, nullptr);
  // The default was set with propSetInt, so it is stored as an int property.
  EXPECT_EQ(channels->props.type(kOfxParamPropDefault), "int");
  EXPECT_EQ(channels->props.getStrings(kOfxParamPropChoiceOption), (std::vector<std::string>{"All", "Red only"}));
  EXPECT_EQ(fx.param(kFilter, "releaseTwice")->props.getInt(kOfxParamPropSecret), 1);
  EXPECT_EQ(fx.param(kFilter, "nope"), nullptr);
  EXPECT_TRUE(fx.params(kOfxImageEffectContextGeneral).empty());  // not described there yet
}

TEST_F(PluginTest, OtherApisAreNotLoaded) {
  Host host(quiet());
  Effect other(host, bundle, 1);
  // Entry 1 declares another API, so the host refuses to load or describe it.
  EXPECT_EQ(other.load(), kOfxStatErrUnsupported);
  EXPECT_EQ(other.describe(), kOfxStatErrUnsupported);
  // Index 7 has no plug-in, and load fails instead of crashing.
  Effect none(host, bundle, 7);
  EXPECT_EQ(none.plugin(), nullptr);
  EXPECT_NE(none.load(), kOfxStatOK);
}

TEST_F(PluginTest, InstanceStartsFromDefaults) {
  Host host(quiet());
  Effect fx(host, bundle, 0);
  auto inst = instance(fx);
  ASSERT_TRUE(inst);
  EXPECT_EQ(inst->props().getString(kOfxPropType), kOfxTypeImageEffectInstance);
  EXPECT_EQ(inst->props().getString(kOfxImageEffectPropContext), kFilter);
  EXPECT_NE(inst->props().getPointer(kOfxPropInstanceData), nullptr);  // the plug-in stored its data
  EXPECT_EQ(inst->paramNames(), (std::vector<std::string>{"Controls", "gain", "channels", "releaseTwice"}));
  std::vector<double> v;
  ASSERT_EQ(inst->getValues("gain", 0, &v), kOfxStatOK);
  EXPECT_EQ(v, (std::vector<double>{1.0}));
  ASSERT_NE(inst->clipProps("Source"), nullptr);
  EXPECT_EQ(inst->clipProps("Source")->getInt(kOfxImageClipPropConnected), 1);
  EXPECT_EQ(inst->paramProps("gain")->getString(kOfxPropType), kOfxTypeParameterInstance);
  // An unknown name gives ErrUnknown, and a setter of the wrong type for the parameter gives
  // ErrValue.
  EXPECT_EQ(inst->setDouble("nope", 1), kOfxStatErrUnknown);
  EXPECT_EQ(inst->setDouble("channels", 1), kOfxStatErrValue);
  EXPECT_EQ(inst->setBool("gain", true), kOfxStatErrValue);
  // Unknown instance properties: strict by default.
  int x = 0;
  // The property suite is called directly on the instance handle, as a plug-in would call it.
  EXPECT_EQ(propertySuite()->propGetInt(inst->props().handle(), "NoSuchProperty", 0, &x), kOfxStatErrUnknown);
}

TEST_F(PluginTest, RendersOnTheCpu) {
  Host host(quiet());
  Effect fx(host, bundle, 0);
  auto inst = instance(fx);
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->setDouble("gain", 2.0), kOfxStatOK);
  Image src = makeChart(64, 40);
  Image out(src.bounds);
  RenderRequest req;
  req.source = &src;
  req.output = &out;
  ASSERT_EQ(inst->render(req), kOfxStatOK);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 64; ++x) {
      const float* s = src.at(x, y);
      const float* d = out.at(x, y);
      // Exact equality holds because the plug-in multiplies in float by a gain that converts to
      // float exactly.
      ASSERT_EQ(d[0], s[0] * 2.0f);
      ASSERT_EQ(d[1], s[1] * 2.0f);
      ASSERT_EQ(d[2], s[2] * 2.0f);
      ASSERT_EQ(d[3], s[3]);
    }
  const HostStats st = host.stats();
  // Each render fetches two images, the source and the output.
  EXPECT_EQ(st.lastRenderFetched, 2);
  EXPECT_EQ(st.lastRenderStatus, kOfxStatOK);
  EXPECT_EQ(st.renders, 1);
  EXPECT_GE(st.maxThreadsSpawned, 1);
  expectBalanced(host);
}

TEST_F(PluginTest, RenderWindowLimitsTheWrite) {
  Host host(quiet());
  Effect fx(host, bundle, 0);
  auto inst = instance(fx);
  ASSERT_TRUE(inst);
  inst->setDouble("gain", 0.5);
  // The bounds start below zero, so the window covers only part of each image; pixels outside it
  // must keep their fill value of 9.
  Image src(OfxRectI{-4, -2, 12, 10});
  src.fill(1, 1, 1, 1);
  Image out(src.bounds);
  out.fill(9, 9, 9, 9);
  RenderRequest req;
  req.source = &src;
  req.output = &out;
  req.window = OfxRectI{0, 0, 4, 3};
  ASSERT_EQ(inst->render(req), kOfxStatOK);
  for (int y = -2; y < 10; ++y)
    for (int x = -4; x < 12; ++x) {
      const bool inside = x >= 0 && x < 4 && y >= 0 && y < 3;
      // Inside the window the value is 1 * 0.5. Outside it the output is never written.
      EXPECT_EQ(out.at(x, y)[0], inside ? 0.5f : 9.0f) << x << "," << y;
    }
}

TEST_F(PluginTest, ChoiceAndKeyframesReachThePlugin) {
  Host host(quiet());
  Effect fx(host, bundle, 0);
  auto inst = instance(fx);
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->setInt("channels", 1), kOfxStatOK);  // red only
  ASSERT_EQ(inst->setKey("gain", 0, 1.0), kOfxStatOK);
  ASSERT_EQ(inst->setKey("gain", 10, 3.0), kOfxStatOK);
  EXPECT_EQ(inst->paramProps("gain")->getInt(kOfxParamPropIsAnimating), 1);
  Image src(OfxRectI{0, 0, 4, 4});
  src.fill(0.25f, 0.5f, 0.75f, 1.0f);
  Image out(src.bounds);
  RenderRequest req;
  req.source = &src;
  req.output = &out;
  req.time = 5;  // gain 2 half way
  ASSERT_EQ(inst->render(req), kOfxStatOK);
  // Red is 0.25 * 2 = 0.5, while green and blue stay unscaled because channels is 1.
  EXPECT_FLOAT_EQ(out.at(1, 1)[0], 0.5f);
  EXPECT_FLOAT_EQ(out.at(1, 1)[1], 0.5f);
  EXPECT_FLOAT_EQ(out.at(1, 1)[2], 0.75f);
  req.time = 20;  // held at the last key
  ASSERT_EQ(inst->render(req), kOfxStatOK);
  // At time 20 the gain holds the last key, 3, so 0.25 * 3 = 0.75.
  EXPECT_FLOAT_EQ(out.at(0, 0)[0], 0.75f);
  // Choice keys step.
  ASSERT_EQ(inst->setKey("channels", 0, 0), kOfxStatOK);
  ASSERT_EQ(inst->setKey("channels", 10, 1), kOfxStatOK);
  std::vector<double> v;
  // Choice parameters step, so time 9.9 still reads the key at 0.
  inst->getValues("channels", 9.9, &v);
  EXPECT_EQ(v[0], 0);
  inst->getValues("channels", 10, &v);
  EXPECT_EQ(v[0], 1);
  expectBalanced(host);
}

TEST_F(PluginTest, IdentityWhenGainIsOne) {
  Host host(quiet());
  Effect fx(host, bundle, 0);
  auto inst = instance(fx);
  ASSERT_TRUE(inst);
  bool identity = false;
  std::string clip;
  double t = -1;
  // With gain 1 the plug-in names Source, and the host reports identity at the same time, 3.
  EXPECT_EQ(inst->isIdentity(3, OfxRectI{0, 0, 8, 8}, &identity, &clip, &t), kOfxStatOK);
  EXPECT_TRUE(identity);
  EXPECT_EQ(clip, "Source");
  EXPECT_EQ(t, 3);
  inst->setDouble("gain", 1.5);
  // The default reply means not identity, and the host clears the clip name.
  EXPECT_EQ(inst->isIdentity(3, OfxRectI{0, 0, 8, 8}, &identity, &clip, &t), kOfxStatReplyDefault);
  EXPECT_FALSE(identity);
  EXPECT_EQ(clip, "");
}

TEST_F(PluginTest, DoubleReleaseIsCaught) {
  Host host(quiet());
  Effect fx(host, bundle, 0);
  auto inst = instance(fx);
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->setBool("releaseTwice", true), kOfxStatOK);
  Image src = makeChart(8, 8), out(src.bounds);
  RenderRequest req;
  req.source = &src;
  req.output = &out;
  ASSERT_EQ(inst->render(req), kOfxStatOK);
  const HostStats st = host.stats();
  // The extra release is counted as an error instead of as a second image, so fetched and released
  // both stay at 2.
  EXPECT_EQ(st.releaseErrors, 1);
  EXPECT_EQ(st.lastRenderFetched, 2);
  EXPECT_EQ(st.lastRenderReleased, 2);
}

TEST_F(PluginTest, MissingSourceFailsCleanly) {
  Host host(quiet());
  Effect fx(host, bundle, 0);
  auto inst = instance(fx);
  ASSERT_TRUE(inst);
  Image out(OfxRectI{0, 0, 8, 8});
  RenderRequest req;
  req.output = &out;
  // With no source image, the plug-in's first clipGetImage fails before anything is fetched, so
  // nothing needs releasing.
  EXPECT_EQ(inst->render(req), kOfxStatFailed);
  EXPECT_EQ(host.stats().lastRenderStatus, kOfxStatFailed);
  EXPECT_EQ(host.stats().lastRenderFetched, 0);
  expectBalanced(host);
}

TEST_F(PluginTest, RefusedFormatReportsThroughMessages) {
  Host host(quiet());
  Effect fx(host, bundle, 0);
  auto inst = instance(fx);
  ASSERT_TRUE(inst);
  Image src = makeChart(8, 8), out(src.bounds);
  src.depth = kOfxBitDepthShort;  // claimed, not real
  RenderRequest req;
  req.source = &src;
  req.output = &out;
  // The data is still float, but the host passes the claimed depth through the clip properties and
  // the plug-in refuses it.
  EXPECT_EQ(inst->render(req), kOfxStatErrImageFormat);
  EXPECT_EQ(inst->clipProps("Source")->getString(kOfxImageEffectPropPixelDepth), kOfxBitDepthShort);
  const auto msgs = host.messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].type, kOfxMessageError);
  // The single message is the plug-in's error, with its %s filled in.
  EXPECT_EQ(msgs[0].text, "only float RGBA images, not this");
  expectBalanced(host);
}

TEST_F(PluginTest, NullBuffersFailCleanly) {
  Host host(quiet());
  Effect fx(host, bundle, 0);
  auto inst = instance(fx);
  ASSERT_TRUE(inst);
  Image src = makeChart(8, 8), out(src.bounds);
  RenderRequest req;
  req.source = &src;
  req.output = &out;
  // nullBuffers makes the host hand out images with null data. viewOf then fails, and the plug-in
  // still releases both images.
  req.nullBuffers = true;
  EXPECT_EQ(inst->render(req), kOfxStatFailed);
  expectBalanced(host);
}

TEST_F(PluginTest, AbortStopsTheRender) {
  Host host(quiet());
  Effect fx(host, bundle, 0);
  auto inst = instance(fx);
  ASSERT_TRUE(inst);
  Image src = makeChart(16, 16), out(src.bounds);
  out.fill(-1, -1, -1, -1);
  RenderRequest req;
  req.source = &src;
  req.output = &out;
  // With an abort limit of 0 the render threads stop before writing, as the untouched -1 shows,
  // and the plug-in returns failed.
  host.setAbortAfter(0);
  EXPECT_EQ(inst->render(req), kOfxStatFailed);
  EXPECT_EQ(out.at(3, 3)[0], -1.0f);
  EXPECT_GT(host.stats().abortCalls, 0);
  expectBalanced(host);
}

TEST_F(PluginTest, ThreadCountFollowsTheOptions) {
  HostOptions o = quiet();
  o.numCPUs = 3;
  Host host(o);
  Effect fx(host, bundle, 0);
  auto inst = instance(fx);
  ASSERT_TRUE(inst);
  Image src = makeChart(16, 16), out(src.bounds);
  RenderRequest req;
  req.source = &src;
  req.output = &out;
  ASSERT_EQ(inst->render(req), kOfxStatOK);
  // The plug-in caps threads at 4, so the 3 CPUs reported by the host reach multiThread unchanged.
  EXPECT_EQ(host.stats().maxThreadsSpawned, 3);
}

TEST_F(PluginTest, HostWithoutGpuExtensionOrMessageV2) {
  HostOptions o = quiet();
  o.gpuRenderProperties = false;
  o.messageSuiteV2 = false;
  Host host(o);
  Effect fx(host, bundle, 0);
  ASSERT_EQ(fx.describe(), kOfxStatOK);
  EXPECT_FALSE(fx.effectProps().has(kOfxImageEffectPropOpenCLRenderSupported));  // the set was refused
  const HostStats st = host.stats();
  // The plug-in asks for message V2 first; the host records the refusal and the plug-in fetches V1
  // instead.
  EXPECT_TRUE(contains(st.suitesRefused, "OfxMessageSuite/2"));
  EXPECT_TRUE(contains(st.suitesFetched, "OfxMessageSuite/1"));
  auto inst = instance(fx);
  ASSERT_TRUE(inst);
  Image src = makeChart(8, 8), out(src.bounds);
  src.components = kOfxImageComponentRGB;
  RenderRequest req;
  req.source = &src;
  req.output = &out;
  // RGB components fail the plug-in's format check, and the error goes out through message suite
  // V1.
  EXPECT_EQ(inst->render(req), kOfxStatErrImageFormat);
  EXPECT_EQ(host.messages().size(), 1u);  // through V1
}

TEST_F(PluginTest, UnloadWaitsForInstances) {
  Host host(quiet());
  Effect fx(host, bundle, 0);
  auto inst = instance(fx);
  ASSERT_TRUE(inst);
  // Unload is refused while an instance is alive and succeeds once that instance is destroyed.
  EXPECT_EQ(fx.unload(), kOfxStatFailed);
  inst.reset();
  EXPECT_EQ(fx.unload(), kOfxStatOK);
  EXPECT_FALSE(fx.loaded());
}

// The render still succeeds after the Effect object has gone out of scope.
TEST_F(PluginTest, InstanceOutlivesItsEffectObject) {
  Host host(quiet());
  std::unique_ptr<Instance> inst;
  {
    Effect fx(host, bundle, 0);
    inst = instance(fx);
  }
  ASSERT_TRUE(inst);
  Image src = makeChart(8, 8), out(src.bounds);
  RenderRequest req;
  req.source = &src;
  req.output = &out;
  EXPECT_EQ(inst->render(req), kOfxStatOK);
}

TEST_F(PluginTest, OpenCLRenderMatchesCpu) {
  if (!OpenCLDevice::shared()) GTEST_SKIP() << "no OpenCL platform";
  Host host(quiet());
  Effect fx(host, bundle, 2);  // the OpenCL-capable variant
  ASSERT_EQ(fx.describeInContext(kFilter), kOfxStatOK);
  EXPECT_EQ(fx.contextProps(kFilter).getString(kOfxImageEffectPropOpenCLRenderSupported), "true");
  auto inst = instance(fx);
  ASSERT_TRUE(inst);
  inst->setDouble("gain", 1.75);
  Image src = makeChart(40, 24);
  // The bounds are shifted away from the origin so the kernel's bounds and window offsets are
  // exercised. The plug-in's OpenCL path needs equal source and output bounds, which holds here.
  src.bounds = OfxRectI{3, -5, 43, 19};
  Image cpu(src.bounds), gpu(src.bounds);
  RenderRequest req;
  req.source = &src;
  req.output = &cpu;
  ASSERT_EQ(inst->render(req), kOfxStatOK);
  req.output = &gpu;
  req.backend = RenderRequest::Backend::OpenCL;
  ASSERT_EQ(inst->render(req), kOfxStatOK) << inst->lastError();
  // Both paths multiply in float by the same float gain, so the results must match exactly.
  EXPECT_EQ(cpu.pixels, gpu.pixels);
  expectBalanced(host);

  // On a queue of the test's own.
  OpenCLDevice own(true);
  Image again(src.bounds);
  req.output = &again;
  // A queue supplied in the request replaces the shared one. It shares the shared device's
  // context, which is where the plug-in built its kernel.
  req.openCLQueue = own.queue();
  ASSERT_EQ(inst->render(req), kOfxStatOK);
  EXPECT_EQ(again.pixels, cpu.pixels);

  // Fault injection: a null queue must fail without touching the output.
  Image untouched(src.bounds);
  untouched.fill(7, 7, 7, 7);
  req.output = &untouched;
  req.openCLQueue = nullptr;
  req.nullQueue = true;
  // The plug-in sees no queue and fails before enqueuing, yet still releases both images.
  EXPECT_EQ(inst->render(req), kOfxStatFailed);
  EXPECT_EQ(untouched.at(5, 0)[0], 7.0f);
  expectBalanced(host);
}

TEST_F(PluginTest, EmptyWindowsReachThePluginAsGiven) {
  Host host(quiet());
  Effect fx(host, bundle, 0);
  auto inst = instance(fx);
  ASSERT_TRUE(inst);
  inst->setDouble("gain", 3);
  Image src = makeChart(8, 8), out(src.bounds);
  out.fill(-1, -1, -1, -1);
  RenderRequest req;
  req.source = &src;
  req.output = &out;
  req.window = OfxRectI{2, 2, 2, 6};  // no columns
  ASSERT_EQ(inst->render(req), kOfxStatOK);
  // x1 equals x2, so the window reaches the plug-in unchanged, no column is processed, and the
  // output keeps its -1 fill.
  for (size_t i = 0; i < out.pixels.size(); ++i) ASSERT_EQ(out.pixels[i], -1.0f);
}
