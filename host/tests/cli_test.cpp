// The command-line program, run as a user would.
#include "kestrane_host/Host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// code stays -1 when popen fails or the program does not exit normally, so no such run can match
// the expected codes 0, 1 or 2.
struct CliRun {
  int code = -1;
  std::string out;  // stdout and stderr
};

// Runs KHOST_CLI through the shell with stderr folded into stdout by 2>&1. Args pass unquoted, so
// tests quote values that have spaces, as in channels="red only".
CliRun run(const std::string& args) {
  CliRun r;
  const std::string cmd = std::string(KHOST_CLI) + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The process id in the name keeps concurrent test runs from sharing files.
std::string temp(const std::string& name) { return "/tmp/khost-cli-" + std::to_string(getpid()) + "-" + name; }

const std::string kPlugin = KHOST_TEST_PLUGIN;

}  // namespace

TEST(Cli, ListsPlugins) {
  const CliRun r = run("list " + kPlugin);
  EXPECT_EQ(r.code, 0) << r.out;
  // Plug-in 1 is still listed, with its API named, but is marked as not an image effect.
  EXPECT_NE(r.out.find("[0] com.kestrane.test.Gain v1.2  label=\"Khost Test Gain\" grouping=\"Kestrane/Test\""),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("[1] com.kestrane.test.Other v0.1  (API com.kestrane.test.NotAnEffect, not an image effect)"),
            std::string::npos)
      << r.out;
}

TEST(Cli, DescribesParams) {
  const CliRun r = run("describe " + kPlugin + " --context general");
  EXPECT_EQ(r.code, 0) << r.out;
  for (const char* s : {"context General", "Source: components \"OfxImageComponentRGBA\"", "gain (Double)",
                        "label \"Gain\"", "hint \"Multiplies the colour\"", "default 1", "range 0 .. 10",
                        "display 0 .. 4", "increment 0.01", "options \"All\", \"Red only\"", "Controls (Page)",
                        "children \"gain\", \"channels\"", "secret 1"})
    EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
}

TEST(Cli, RendersAChartToExrAndPng) {
  const std::string exr = temp("out.exr"), png = temp("out.png");
  const CliRun r = run("render " + kPlugin + " --chart 32x16 --set gain=2 --set channels=\"red only\" --out " + exr +
                    " --png " + png);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("status: kOfxStatOK"), std::string::npos);
  EXPECT_NE(r.out.find("backend: CPU"), std::string::npos);
  // Each image the plug-in fetched must also be released, and the program reports both counts.
  EXPECT_NE(r.out.find("images: 2 fetched, 2 released"), std::string::npos);
  khost::Image img;
  std::string err;
  ASSERT_TRUE(khost::readExr(exr, img, &err)) << err;
  const khost::Image chart = khost::makeChart(32, 16);
  ASSERT_EQ(img.pixels.size(), chart.pixels.size());
  // Steps 4 floats per RGBA pixel. Red must be exactly doubled (a chart value of 0.25 becomes 0.5,
  // exact in float), and green must be untouched because only red is affected.
  for (size_t i = 0; i < img.pixels.size(); i += 4) {
    EXPECT_EQ(img.pixels[i], chart.pixels[i] * 2.0f);
    EXPECT_EQ(img.pixels[i + 1], chart.pixels[i + 1]);  // red only
  }
  EXPECT_EQ(access(png.c_str(), R_OK), 0);
  std::remove(exr.c_str());
  std::remove(png.c_str());
}

TEST(Cli, RendersAnExrInputAndFailsClearly) {
  const std::string in = temp("in.exr"), out = temp("o.exr");
  std::string err;
  ASSERT_TRUE(khost::writeExr(in, khost::makeChart(8, 4), &err)) << err;
  // This render succeeds, which shows the input file is readable before the failure cases run
  // against it.
  CliRun r = run("render " + kPlugin + " --in " + in + " --out " + out + " --set gain=0.5 --time 2");
  EXPECT_EQ(r.code, 0) << r.out;
  // Each failure below exits with 1. For an unknown name, the message lists the plug-in's params,
  // including the Controls page.
  r = run("render " + kPlugin + " --in " + in + " --out " + out + " --set nosuch=1");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("no parameter nosuch; the plug-in has: Controls gain channels releaseTwice"), std::string::npos)
      << r.out;
  // A value that cannot be converted for the param, such as maybe, also fails with 1.
  r = run("render " + kPlugin + " --in " + in + " --out " + out + " --set releaseTwice=maybe");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("cannot set releaseTwice"), std::string::npos) << r.out;
  r = run("render " + kPlugin + " --in /nonexistent.exr --out " + out);
  EXPECT_EQ(r.code, 1);
  // Asking plug-in 0 for OpenCL fails with 1 and a readable reason.
  r = run("render " + kPlugin + " --opencl --chart 8x8 --out " + out);  // plug-in 0 is CPU only
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("does not render with OpenCL"), std::string::npos) << r.out;
  std::remove(in.c_str());
  std::remove(out.c_str());
}

TEST(Cli, RendersWithOpenCL) {
  // Skipped when no shared OpenCL device is available.
  if (!khost::OpenCLDevice::shared()) GTEST_SKIP() << "no OpenCL platform";
  const std::string out = temp("cl.exr");
  // --plugin picks the effect by identifier rather than taking the first one.
  const CliRun r = run("render " + kPlugin + " --plugin com.kestrane.test.GainCL --opencl --chart 16x8 --out " + out);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("backend: OpenCL"), std::string::npos) << r.out;
  std::remove(out.c_str());
}

TEST(Cli, Identity) {
  CliRun r = run("identity " + kPlugin);
  EXPECT_EQ(r.code, 0) << r.out;
  // With the default gain of 1, the effect passes Source through unchanged at time 0, so it
  // reports identity. A gain of 3 breaks this.
  EXPECT_NE(r.out.find("identity: yes (clip Source, time 0)"), std::string::npos) << r.out;
  r = run("identity " + kPlugin + " --set gain=3");
  EXPECT_NE(r.out.find("identity: no"), std::string::npos) << r.out;
}

TEST(Cli, ChartAndUsage) {
  const std::string exr = temp("chart.exr");
  CliRun r = run("chart --out " + exr + " --size 24x12");
  ASSERT_EQ(r.code, 0) << r.out;
  khost::Image img;
  std::string err;
  ASSERT_TRUE(khost::readExr(exr, img, &err));
  // The chart the command writes must match makeChart pixel for pixel.
  EXPECT_EQ(img.pixels, khost::makeChart(24, 12).pixels);
  std::remove(exr.c_str());
  // Usage errors, such as an unknown command or a render with no --out, exit with 2. Runtime
  // failures, such as a zero-size chart or a missing bundle, exit with 1.
  EXPECT_EQ(run("frobnicate").code, 2);
  EXPECT_EQ(run("render " + kPlugin).code, 2);  // no output named
  EXPECT_EQ(run("chart --out x.exr --size 0x3").code, 1);
  EXPECT_EQ(run("list /nonexistent/plugin.ofx").code, 1);
}
