// Multi-threading over the host's suite and the image processor that runs one
// back-end per render.
#pragma once

#include <atomic>

#include "ofxsImageEffect.h"

namespace OFX {

namespace MultiThread {
unsigned int getNumCPUs();

// Runs multiThreadFunction(i, n) for i in [0, n): on the calling thread when n is 1,
// otherwise on the host's threads.
class Processor {
 public:
  virtual ~Processor() = default;
  virtual void multiThreadFunction(unsigned int threadId, unsigned int nThreads) = 0;
  // Throws kOfxStatFailed when a band failed: its rows are not written.
  virtual void multiThread(unsigned int nThreads);

 private:
  static void staticMultiThreadFunction(unsigned int threadId, unsigned int nThreads, void* arg);
  std::atomic<bool> _bandFailed{false};
};
}  // namespace MultiThread

class ImageProcessor : public MultiThread::Processor {
 public:
  explicit ImageProcessor(ImageEffect& effect) : _effect(effect) {}

  void setDstImg(Image* img) { _dstImg = img; }
  void setRenderWindow(const OfxRectI& window) { _renderWindow = window; }
  // Takes the GPU flags and handles of this render call; a handle is kept only when
  // its back-end is enabled.
  void setGPURenderArgs(const RenderArguments& args);

  // Declared where the host-facing layout wants it: after postProcess.
 protected:
  virtual void preProcess() {}
  virtual void processImagesOpenCL() {}
  virtual void processImagesCuda() {}
  virtual void processImagesMetal() {}
  virtual void multiThreadProcessImages(OfxRectI window) = 0;
  virtual void postProcess() {}

 public:
  // Runs exactly one back-end over the render window; nothing when the window is
  // empty or not inside the output image.
  virtual void process();

 protected:
  void multiThreadFunction(unsigned int threadId, unsigned int nThreads) override;

  ImageEffect& _effect;
  Image* _dstImg = nullptr;
  OfxRectI _renderWindow{0, 0, 0, 0};
  bool _isEnabledOpenCLRender = false;
  bool _isEnabledCudaRender = false;
  bool _isEnabledMetalRender = false;
  void* _pOpenCLCmdQ = nullptr;
  void* _pCudaStream = nullptr;
  void* _pMetalCmdQ = nullptr;
};

// Threads for a CPU render of a window: at least 4096 pixels each (counting at most
// 4096 of each row), never more than the CPUs, at least one.
unsigned int cpuThreadCount(const OfxRectI& window, unsigned int nCPUs);

}  // namespace OFX
