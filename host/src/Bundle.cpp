// Loading plug-in binaries.
#include "kestrane_host/Host.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace khost {

namespace {
// Loads a plug-in binary with dlopen, treating a directory path as a bundle whose binary sits
// under Contents/Linux-x86-64 and is named after the bundle minus ".bundle". Bundle::open resolves
// the two entry points that numberOfPlugins and plugin(nth) go through. The plug-in count is
// fetched from the plug-in once it answers non-negatively and cached after that. The library stays
// mapped until the Bundle is destroyed, so plugin pointers are only usable while it lives.
bool isDirectory(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "dir/X.ofx.bundle" → "dir/X.ofx.bundle/Contents/Linux-x86-64/X.ofx"
std::string binaryInBundle(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const size_t slash = dir.find_last_of('/');
  std::string base = slash == std::string::npos ? dir : dir.substr(slash + 1);
  const std::string suffix = ".bundle";
  if (base.size() > suffix.size() && base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0)
    base.resize(base.size() - suffix.size());
  return dir + "/Contents/Linux-x86-64/" + base;
}
}  // namespace

std::shared_ptr<Bundle> Bundle::open(const std::string& path, std::string* err) {
  const std::string bin = isDirectory(path) ? binaryInBundle(path) : path;
  // Clears any stale error so the dlerror read after a failed dlopen reports this call.
  dlerror();
  void* dl = dlopen(bin.c_str(), RTLD_LOCAL | RTLD_NOW);
  if (!dl) {
    const char* e = dlerror();
    if (err) *err = std::string("cannot load ") + bin + ": " + (e ? e : "unknown error");
    return nullptr;
  }
  std::shared_ptr<Bundle> b(new Bundle());
  b->dl_ = dl;
  b->path_ = bin;
  b->getNumber_ = reinterpret_cast<int (*)()>(dlsym(dl, "OfxGetNumberOfPlugins"));
  b->getPlugin_ = reinterpret_cast<OfxPlugin* (*)(int)>(dlsym(dl, "OfxGetPlugin"));
  // Returning here drops b, whose destructor closes the library again.
  if (!b->getNumber_ || !b->getPlugin_) {
    if (err) *err = bin + " does not export OfxGetNumberOfPlugins and OfxGetPlugin";
    return nullptr;
  }
  return b;
}

Bundle::~Bundle() {
  if (dl_) dlclose(dl_);
}

int Bundle::numberOfPlugins() {
  // While count_ is negative the plug-in is asked again, so a negative answer is reported as zero
  // and not cached.
  if (count_ < 0) count_ = getNumber_ ? getNumber_() : 0;
  return count_ < 0 ? 0 : count_;
}

OfxPlugin* Bundle::plugin(int nth) {
  if (nth < 0 || nth >= numberOfPlugins() || !getPlugin_) return nullptr;
  return getPlugin_(nth);
}

bool Bundle::exports(const std::string& symbol) { return dl_ && dlsym(dl_, symbol.c_str()) != nullptr; }

}  // namespace khost
