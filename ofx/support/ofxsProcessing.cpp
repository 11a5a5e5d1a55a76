/*
 * Splits a render into row bands and runs them on the host's multi-thread suite, or on the calling
 * thread when the suite is missing or only one thread is asked for. ImageProcessor::process checks
 * the window, calls preProcess, runs exactly one back-end chosen by the flags setGPURenderArgs
 * stored, then calls postProcess. A band that throws on a host thread sets _bandFailed, and
 * multiThread turns that into a single exception once the suite has returned.
 */
#include "ofxsProcessing.h"

#include <algorithm>
#include <cstdint>

#include "ofxsLog.h"

namespace OFX {

namespace MultiThread {

unsigned int getNumCPUs() {
  const OfxMultiThreadSuiteV1* s = suites().multiThread;
  unsigned int n = 1;
  // A missing suite, a failing status or a count of zero all give 1, so callers always get at
  // least one thread.
  if (!s || !s->multiThreadNumCPUs || s->multiThreadNumCPUs(&n) != kOfxStatOK || n == 0) return 1;
  return n;
}

void Processor::staticMultiThreadFunction(unsigned int threadId, unsigned int nThreads, void* arg) {
  // Runs on a host thread: nothing may escape into the host, so a failed band is
  // remembered and reported once the host's threads are back.
  Processor* self = static_cast<Processor*>(arg);
  try {
    self->multiThreadFunction(threadId, nThreads);
  } catch (...) {
    self->_bandFailed = true;
  }
}

void Processor::multiThread(unsigned int nThreads) {
  if (nThreads <= 1) {
    multiThreadFunction(0, 1);
    return;
  }
  const OfxMultiThreadSuiteV1* s = suites().multiThread;
  if (!s || !s->multiThread) {
    // Without the suite, each thread index runs in turn on this thread, so the bands still cover
    // every row.
    for (unsigned int i = 0; i < nThreads; ++i) multiThreadFunction(i, nThreads);
    return;
  }
  // Reset before each dispatch, so a failure left over from an earlier call cannot fail this one.
  _bandFailed = false;
  const OfxStatus st = s->multiThread(&staticMultiThreadFunction, nThreads, this);
  if (st != kOfxStatOK || _bandFailed) throwSuiteStatusException(kOfxStatFailed);
}

}  // namespace MultiThread

unsigned int cpuThreadCount(const OfxRectI& window, unsigned int nCPUs) {
  const int64_t w = static_cast<int64_t>(window.x2) - window.x1;
  const int64_t h = static_cast<int64_t>(window.y2) - window.y1;
  if (w <= 0 || h <= 0) return 1;
  // Rows wider than 4096 count as 4096. Example: a 1920x1080 window gives 2073600/4096 = 506,
  // which is then capped by nCPUs. A 100x30 window gives 0, which is raised to 1.
  int64_t n = (std::min<int64_t>(w, 4096) * h) / 4096;
  n = std::min<int64_t>(n, nCPUs);
  return n < 1 ? 1u : static_cast<unsigned int>(n);
}

void ImageProcessor::setGPURenderArgs(const RenderArguments& args) {
  _isEnabledOpenCLRender = args.isEnabledOpenCLRender;
  _isEnabledCudaRender = args.isEnabledCudaRender;
  _isEnabledMetalRender = args.isEnabledMetalRender;
  // Only an enabled back-end's handle is kept; the others become null.
  _pOpenCLCmdQ = args.isEnabledOpenCLRender ? args.pOpenCLCmdQ : nullptr;
  _pCudaStream = args.isEnabledCudaRender ? args.pCudaStream : nullptr;
  _pMetalCmdQ = args.isEnabledMetalRender ? args.pMetalCmdQ : nullptr;
}

void ImageProcessor::process() {
  if (!_dstImg) return;
  const OfxRectI& w = _renderWindow;
  const OfxRectI& b = _dstImg->getBounds();
  // An empty or inverted window, or one reaching outside the output's bounds, returns before
  // preProcess, so nothing is written.
  if (!(w.x1 < w.x2 && w.y1 < w.y2)) return;
  if (!(b.x1 <= w.x1 && w.x2 <= b.x2 && b.y1 <= w.y1 && w.y2 <= b.y2)) return;

  preProcess();
  // The tests run in this order, so when several GPU flags are set, OpenCL wins over CUDA and CUDA
  // over Metal.
  if (_isEnabledOpenCLRender) {
    Log::print("processing via OpenCL");
    processImagesOpenCL();
  } else if (_isEnabledCudaRender) {
    Log::print("processing via CUDA");
    processImagesCuda();
  } else if (_isEnabledMetalRender) {
    Log::print("processing via Metal");
    processImagesMetal();
  } else {
    Log::print("processing via CPU");
    multiThread(cpuThreadCount(w, MultiThread::getNumCPUs()));
  }
  postProcess();
}

void ImageProcessor::multiThreadFunction(unsigned int threadId, unsigned int nThreads) {
  // Bands of a few rows dealt out in turn: the HUD in the bottom rows costs more per
  // pixel than the rest, and one contiguous block per thread would leave it all to one.
  const int64_t kBandRows = 16;
  const int64_t h = static_cast<int64_t>(_renderWindow.y2) - _renderWindow.y1;
  const int64_t stride = kBandRows * std::max<int64_t>(nThreads, 1);
  for (int64_t start = static_cast<int64_t>(threadId) * kBandRows; start < h; start += stride) {
    OfxRectI band = _renderWindow;
    band.y1 = static_cast<int>(_renderWindow.y1 + start);
    band.y2 = static_cast<int>(_renderWindow.y1 + std::min(h, start + kBandRows));
    multiThreadProcessImages(band);
  }
}

}  // namespace OFX
